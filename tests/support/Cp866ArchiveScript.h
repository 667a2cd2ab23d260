// A Python script (argument: the archive to write) making an archive whose names are in CP866 with the
// UTF-8 flag off, as made on an MS-DOS host. zipfile gets ASCII stand-ins of the same length, replaced
// byte for byte afterwards (it would flag any non-ASCII name as UTF-8). Names: "Привет.txt" and
// "папка/файл.txt", each holding its own name in UTF-8.
#pragma once

inline const char* const kCp866ArchiveScript = R"(import sys, zipfile
names = ["Привет.txt", "папка/файл.txt"]
raws = [n.encode("cp866") for n in names]
marks = [("@%02d" % i).encode() + b"Q" * (len(r) - 3) for i, r in enumerate(raws)]
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for n, mark in zip(names, marks):
        info = zipfile.ZipInfo(mark.decode("ascii"), (2021, 3, 4, 5, 6, 8))
        info.create_system = 0
        z.writestr(info, n.encode())
data = open(sys.argv[1], "rb").read()
for raw, mark in zip(raws, marks):
    data = data.replace(mark, raw)
open(sys.argv[1], "wb").write(data))";
