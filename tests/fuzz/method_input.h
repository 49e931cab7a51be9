// The bytes of a method fuzz input and the scripted run they stand for.
//
// An input is the method (one byte, an index into the method list), the
// host's language (one byte), then records, each led by a byte whose value
// modulo 3 says what it is:
//
//   0  an answer: a byte whose value modulo 5 is its intent (confirm; pick,
//      then the option's index byte; a number, then 4 bytes of a single; a
//      text, then a length byte and that many bytes; abort);
//   1  a reply: the command's number byte, the response code, device status
//      and communication status bytes, a flags byte (bit 0: the device does
//      not answer; bit 1: the reply sets a variable), a byte whose value
//      modulo 8 is the number of additional status bytes, those bytes, and
//      for bit 1 a variable and a value;
//   2  a variable and a value set before the run.
//
// A variable is two bytes (little-endian, an index into the variable list
// modulo its length); a value is a kind byte (modulo 10: empty, 16-bit,
// 32-bit, byte, single, double, truth, text, integer array, a small code)
// and its bytes. Past the input's end every byte reads 0, so a record cut
// short is completed with zeros. Every input decodes to a run: the answers are intents,
// which fit whatever prompt is asked (tests/support/method_paths.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/method_paths.h"

namespace m4q::fuzz {

testing::MethodPath DecodeMethodInput(std::span<const std::uint8_t> data);

// The input that decodes to the path; a value of a kind that the decoding
// has no room for (an integer array, an object) is an error.
std::vector<std::uint8_t> EncodeMethodInput(const testing::MethodPath& path);

// The file name of a path's seed in the corpus: "self_test-stuck".
std::string SeedName(const testing::MethodPath& path);

}  // namespace m4q::fuzz
