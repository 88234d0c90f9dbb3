// A host built against the installed package: every exported header
// compiles and the library links.
#include <vistune/common.h>
#include <vistune/hdr.h>
#include <vistune/sdr2hdr.h>

#include <cstdio>

int main() {
    char buf[64];
    int off = 0;
    const int r = DumpRegToBuffer("reg", 1, buf, off, sizeof buf);
    std::printf("%s", buf);
    return r == 1 ? 0 : 1;
}
