#pragma once

// Deterministic JSON documents for the benchmarks: the same bytes on every run and machine.

#include <cstddef>
#include <string>

namespace benchdata {

// About 2 KB: one hook frame as an agent sends it for a tool call.
std::string hookFrame();

// About `bytes` long: an object holding arrays of workspace-like records whose strings carry
// escapes and non-ASCII text (accents, CJK, emoji), with integers, doubles, booleans, nulls
// and label objects whose keys are partly beyond ASCII.
std::string records(std::size_t bytes);

// One object with `count` distinct keys beyond ASCII, composed or decomposed.
std::string objectWithKeys(std::size_t count, bool decomposed);

} // namespace benchdata
