#pragma once
// User-defined types of a source file:
//
//   TYPE UDT 1
//     STRUCT
//       Menge : INT := 5;
//       Name  : STRING[8] := 'Mehl';
//     END_STRUCT;
//   END_TYPE
//
// All TYPE sources of the file are found before anything else is read, and
// each is read when it is first used, so a data block, a block or another
// type may use a type whose source comes later. A type's initial values go
// with it into every variable of that type.

#include "program/datablock.h"
#include "source/blocknames.h"
#include "source/dbvalues.h"
#include "source/sourceerror.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace softplc {

class UdtTable {
public:
    explicit UdtTable(ConstantReader constant) : constant_(std::move(constant)) {}

    // Finds the TYPE sources of `lines` (which stay alive while the table
    // is used). Throws DbSourceError on a malformed header or a type
    // defined twice.
    void collect(const std::vector<std::string_view>& lines);
    // When lines[index] starts a TYPE source: the index of its END_TYPE
    // line, after reading the type (so that its errors are reported even
    // when nothing uses it).
    std::optional<std::size_t> typeSource(std::size_t index);
    // The declaration of the type named `name` as written ("UDT 3"), a
    // STRUCT with DbVar::udt set; throws DbSourceError at line:column when
    // there is no such type.
    DbVar layout(std::string_view name, int line, int column);

    // The number of the type that `name` (as written after TYPE or as a
    // data type) stands for; nullopt with `error` set when it names none.
    // "UDT 3" is type 3, "Recipe" the type the block names give that name.
    std::optional<int> number(std::string_view name, std::string& error) const;

    // Names of blocks (blocknames.h) for types named by symbols; none when
    // null. `place` writes a line of the text as the errors name it.
    const BlockNames* names = nullptr;
    std::function<std::string(int line)> place;

private:
    struct Source {
        std::size_t first = 0, end = 0; // TYPE line, END_TYPE line
        enum class State { Unread, Reading, Read } state = State::Unread;
        DbVar layout;
    };
    ConstantReader constant_;
    const std::vector<std::string_view>* lines_ = nullptr;
    std::map<int, Source> types_;
    std::map<std::size_t, int> byLine_;

    const DbVar& read(int number, Source& s, int line, int column);
};

} // namespace softplc
