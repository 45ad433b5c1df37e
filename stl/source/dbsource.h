#pragma once
// Reading a DATA_BLOCK from the source: its declaration (STRUCT ...
// END_STRUCT, a user-defined type `UDT n`, or the FB or SFB of an instance
// data block), laid out by the rules of layout.h, its initial values and
// the actual values after BEGIN.

#include "program/datablock.h"
#include "source/blocknames.h"
#include "source/dbvalues.h"
#include "source/sourceerror.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace softplc {

// The instance data of FB (or SFB) `number` as a STRUCT with initial
// values; nullopt when no such block was declared before.
using InstanceLayout = std::function<std::optional<DbVar>(bool sfb, int number)>;

// The declaration of a user-defined type by its name ("UDT 3"); throws
// DbSourceError at line:column when there is none (typereader.h).
using UdtLayout = std::function<DbVar(std::string_view name, int line, int column)>;

struct DbSourceHooks {
    ConstantReader constant;
    InstanceLayout instance;           // `FB n` or `SFB n` instead of STRUCT
    UdtLayout udt;                     // `UDT n` instead of STRUCT, and members of a UDT type
    const BlockNames* names = nullptr; // DATA_BLOCK "Name", "FB name" (blocknames.h)
};

// Reads the DATA_BLOCK that starts at lines[first] up to its END_DATA_BLOCK
// and sets `next` to the index of the line after it. Throws DbSourceError.
DataBlock readDataBlock(const std::vector<std::string_view>& lines, std::size_t first,
                        std::size_t& next, const DbSourceHooks& hooks);

} // namespace softplc
