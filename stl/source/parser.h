#pragma once
// The Statement List parser: source text -> Program (program/program.h).
//
//   auto result = softplc::parseProgram(text, "demo.awl");
//   if (auto* err = std::get_if<softplc::ParseError>(&result))
//       std::cerr << err->toString() << '\n';   // demo.awl:3:9: ...
//   else
//       cpu.load(std::get<softplc::Program>(std::move(result)));
//
// Nothing of a malformed source is kept: parseProgram returns either a whole
// program or an error with file, line and column. The parse goes on after an
// error at the next statement (or the next block, when a block's header or
// declarations are wrong), so the error also lists every error found:
//
//   for (const softplc::ParseError& e : err->list())
//       std::cerr << e.toString() << '\n';

#include "program/program.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace softplc {

class SymbolTable; // symbols.h

struct ParseError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;
    // Every error of the parse in source order (files in the order given,
    // then line and column), this one among them, at most MaxErrors; empty
    // when this is the only one.
    std::vector<ParseError> all = {};
    // The errors found before the parse stopped: at most this many.
    static constexpr std::size_t MaxErrors = 100;

    // "file:line:column: message"
    std::string toString() const;
    // `all`, or this error alone.
    std::vector<ParseError> list() const;
};

struct ParseOptions {
    Mnemonics mnemonics = Mnemonics::Auto;
    bool extended = false; // allow __ASSERT.., __STWRST, __SLEEP
    // A CPU with four accumulators (the S7-400 family): ENT and LEAVE exist.
    bool fourAccumulators = false;
    // Called on the parsing thread with the bytes of the input done so far
    // and the input's size, about every 64 KiB of input while reading the
    // statements and again while decoding them; the last call, when the
    // parse ends with a program or an error, has done == total.
    std::function<void(std::size_t done, std::size_t total)> progress;
    // When it turns true (from any thread), the parse ends within about
    // 64 KiB of input with the ParseError "loading cancelled" at 1:1, and
    // without a last progress call.
    const std::atomic<bool>* cancel = nullptr;
    // Names for "quoted" operands (symbols.h); none when null. Only read
    // during the parse.
    const SymbolTable* symbols = nullptr;
};

using ParseResult = std::variant<Program, ParseError>;

// Parses source text of blocks (ORGANIZATION_BLOCK, FUNCTION, FUNCTION_BLOCK,
// DATA_BLOCK) or a flat instruction list (taken as OB 1). Accepts UTF-8 or
// Latin-1, LF or CR LF; a text that looks like UTF-16 is an error at 1:1.
// Linear in the text's size.
ParseResult parseProgram(std::string_view text, std::string_view fileName,
                         const ParseOptions& options = {});

} // namespace softplc
