trenvik_app2 I/O list
