// The small tree of files the CLI tests archive and compare against.
#include "SourceTree.h"

#include "TempTree.h"

#include <filesystem>

void MakeSourceTree(const std::string& root)
{
    WriteFile(root + "/hello.txt", "Hello, Kestrune!\n");
    WriteFile(root + "/data/random.bin", PseudoRandomBytes(150000, 7));
    WriteFile(root + "/data/zeros.bin", std::string(300000, '\0'));
    WriteFile(root + "/data/empty.txt", "");
    std::string lines;
    for (int i = 0; i < 500; ++i)
        lines += "line " + std::to_string(i) + " of a nested text file\n";
    WriteFile(root + "/data/deep/nested/n.txt", lines);
    std::filesystem::create_directories(root + "/emptydir");
}
