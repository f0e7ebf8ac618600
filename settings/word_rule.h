#pragma once

#include <cstdint>

// Which bytes make a word.
//  Faithful: the line is split at single spaces and each piece loses its
//            non-word bytes at both ends; word bytes are a-z and 0-9 only,
//            so "noć," gives "no" and "word,word" stays one word.
//  Letters:  a word is a longest run of letters (every letter of code page
//            1250, cp1250::IsLetter) and digits; every other byte separates.
//  Spaced:   split and trimmed as Faithful, but every letter of the code
//            page counts as a word byte: "noć," gives "noć", "ščit" stays
//            whole, and text of ASCII letters alone reads exactly as under
//            Faithful.
enum class EWordRule : uint8_t { Faithful, Letters, Spaced };
