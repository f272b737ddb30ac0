#pragma once
// Replacing a file so that a crash at any moment leaves either the old contents or the new ones: the
// new bytes go to a temp file in the same folder, which is flushed to disk, renamed over the target,
// and the folder is flushed so that the rename itself survives a power loss.
#include <string>
#include <string_view>

namespace Engine {

// Throws std::runtime_error naming the file and the step that failed; the old file is then untouched.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// The two halves of WriteFileAtomically, apart so that tests can stop between them as a crash would.
// StageFile writes and flushes a new temp file beside `path` (mode 0600) and returns its path.
std::string StageFile(const std::string& path, std::string_view bytes);
// Renames the staged file over `path` and flushes the folder.
void CommitStagedFile(const std::string& stagedPath, const std::string& path);

}  // namespace Engine
