trenvik_app1 I/O list
