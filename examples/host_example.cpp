// A minimal host service: it links libvistune.so as a device's service
// does, reports which customer tuning libraries the library opened at load
// time, and dumps a register block into a text buffer.
#include <cstdio>

#include "vistune/common.h"

namespace {

void show_customer_libraries() {
    // The library logged its load line when it was loaded; the algorithm
    // classes look their tuning values up through this instance.
    std::printf("customer tuning libraries: %s\n",
                CustParameters::mPQCust.isOpen() ? "open" : "absent (built-in tuning)");
}

void dump_registers() {
    static const char* names[] = {"reg_enable", "reg_gain", "reg_offset"};
    int regs[] = {1, 0x10000, -16};
    char text[256];
    int offset = 0;
    const int r = DumpRegBufferToBuffer(names, 3, regs, text, offset, sizeof text, 0);
    std::printf("register dump (result %d, %d characters):\n%s", r, offset, text);
}

}  // namespace

int main() {
    show_customer_libraries();
    dump_registers();
    return 0;
}
