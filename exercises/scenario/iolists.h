#pragma once
// The trainers' I/O lists, built into the library from plants/*/trenvik_app*.io.

namespace exercises {
const char* basicIoList();
const char* sprayingIoList();
} // namespace exercises
