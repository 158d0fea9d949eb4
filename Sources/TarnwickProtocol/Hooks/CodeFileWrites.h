#pragma once

// The files an interpreter's code writes or removes, read on its text alone: the calls of the
// usual languages' file functions (Python's open(..., "w"), pathlib's write_text, os.remove,
// shutil; Node's fs.writeFileSync and kin; Perl's open with ">" and unlink; Ruby's File.write
// and FileUtils; PHP's file_put_contents; Lua's io.open), each with the names its literal
// arguments spell ("infra" "/" "main.tf" joined), or a name the code gave a literal before
// (`p = ".env"; open(p, "w")`). A part of a name the code computes is `shell::unknownText`.
// A folder removed, moved or copied whole (shutil.rmtree, fs.rmSync, os.rename) reaches all
// that lies in it.

#include "TarnwickProtocol/Hooks/WrittenFiles.h"

#include <string_view>
#include <vector>

namespace tarnwick::ActionClassifier {

std::vector<WrittenName> filesWrittenByCode(std::string_view code);

} // namespace tarnwick::ActionClassifier
