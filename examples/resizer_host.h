// The resizer object as a host sets it up: the object with its logger
// members (two log names, quiet levels), defaults and customer values. Per
// frame the host writes the geometry, picks the tuning set and calculates.
// Shared by the example host, the benchmark and the tests.
#ifndef VISTUNE_EXAMPLES_RESIZER_HOST_H
#define VISTUNE_EXAMPLES_RESIZER_HOST_H

#include <cstdint>
#include <memory>

#include "vistune/common.h"
#include "vistune/sharpness.h"

struct ResizerHost {
    char name0[16] = "rsz_main";
    char name1[16] = "rsz_detail";
    char* names[2] = {name0, name1};
    PQLoggingMechanism logger{2};
    std::unique_ptr<CPQRszFW> fw{new CPQRszFW()};
    std::unique_ptr<RszInput> in{new RszInput()};
    std::unique_ptr<RszOutput> out{new RszOutput()};

    explicit ResizerHost(bool with_customer_values = true) {
        fw->m_logger = &logger;
        fw->m_logNames = names;
        fw->m_logLevels[0] = fw->m_logLevels[1] = 100;
        fw->initialize();
        if (with_customer_values) fw->onInitPlatform(RszInitParam{}, nullptr);
        in->enable = 1;
    }

    // Crop (whole source) from src to dst, no fractions or offsets.
    void geometry(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
        in->srcwidth = in->cropwidth = sw;
        in->srcheight = in->cropheight = sh;
        in->dstwidth = dw;
        in->dstheight = dh;
    }

    void frame() {
        fw->onLoadTable(in.get());
        fw->logMechanism(in.get());
        fw->onCalculate(in.get(), out.get());
    }
};

#endif
