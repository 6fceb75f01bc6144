#pragma once

// The file manager page and shredder for the screenshot tour, on fixture records.
namespace filemanagertour {

void registerFileManagerTourScenes();

} // namespace filemanagertour
