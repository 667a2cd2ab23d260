// The small tree of files the CLI tests archive and compare against: text, incompressible and
// compressible data, an empty file, a deep path and an empty folder.
#pragma once

#include <string>

// Creates the tree under root (which may exist): hello.txt, data/random.bin, data/zeros.bin,
// data/empty.txt, data/deep/nested/n.txt and the empty folder emptydir/.
void MakeSourceTree(const std::string& root);
// The top-level items of that tree, as a shell word list.
inline const char* SourceTreeItems() { return "hello.txt data emptydir"; }
