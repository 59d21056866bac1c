// The temporary files a run writes beside its outputs, named so that a later run can tell them and
// the process that made them: ".NAME.<pid>-<n>.tmp".
#pragma once

#include <filesystem>

namespace frameserve {

// A name for this process's next temporary file beside target, in the same directory so that renaming
// it over target cannot cross file systems.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& target);

// Removes the temporary files in directory left by runs whose process no longer exists (killed, or
// crashed, before they could remove them). Only regular files of ours are touched, never what a link
// points to; a file whose process may still run, or that cannot be examined, stays.
void RemoveStaleTemporaries(const std::filesystem::path& directory);

}  // namespace frameserve
