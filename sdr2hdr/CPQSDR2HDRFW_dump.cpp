// CPQSDR2HDRFW diagnostic dumps: every field of the input, the register
// block, the member variables and the output, one line per field (arrays in
// lines of sixteen values), from the generated field tables.
#include <cstdio>
#include <cstring>

#include "sdr2hdr/sdr2hdr_internal.h"
#include "vistune/sdr2hdr.h"

namespace vt {
namespace sdr2hdr {

namespace {

// Turns whole records into debug log lines without naming each field in code: dump_fields walks a
// table of names, offsets, kinds and counts, and format_value reads each value at its offset from
// the record's base address. dump_input and dump_output pick the records and tables, each group
// gated by its own level in log_state_list. The frame drivers call dump_input before the curve
// steps and dump_output as their last step. They do so after their own null checks on input and
// output, so neither function tests those pointers.
constexpr int kPerLine = 16;

// Value i of a field as text.
int format_value(char* buf, size_t n, const unsigned char* base, const DumpField& f, int i) {
    switch (f.kind) {
        case DumpField::kFloat: {
            // Copying the bytes into a local avoids relying on the record's type or alignment;
            // element i sits 4 * i bytes after the field's offset.
            float v;
            std::memcpy(&v, base + f.offset + 4u * static_cast<size_t>(i), sizeof v);
            return std::snprintf(buf, n, "%f", static_cast<double>(v));
        }
        case DumpField::kByte:
            return std::snprintf(buf, n, "%d", base[f.offset + static_cast<size_t>(i)]);
        case DumpField::kPercentiles: {
            // The record holds a pointer at this offset, not an array: the pointer is fetched once
            // and i indexes what it points at. A null pointer prints as 0.
            const int32_t* p;
            std::memcpy(&p, base + f.offset, sizeof p);
            return std::snprintf(buf, n, "%d", p != nullptr ? p[i] : 0);
        }
        case DumpField::kWord:
        default: {
            // Words print as signed, so an unsigned field holding 4294967295 shows as -1.
            int32_t v;
            std::memcpy(&v, base + f.offset + 4u * static_cast<size_t>(i), sizeof v);
            return std::snprintf(buf, n, "%d", v);
        }
    }
}

void dump_fields(const char* fn, const char* lead, const void* record, const DumpField* fields, int count,
                 const char* skip = nullptr) {
    const unsigned char* base = static_cast<const unsigned char*>(record);
    for (int k = 0; k < count; ++k) {
        const DumpField& f = fields[k];
        if (skip != nullptr && std::strcmp(f.name, skip) == 0) continue;
        for (int first = 0; first < f.count; first += kPerLine) {
            char line[512];
            int len = f.count == 1 ? std::snprintf(line, sizeof line, "%s = ", f.name)
                                   : std::snprintf(line, sizeof line, "%s[%d..] = ", f.name, first);
            for (int i = first; i < f.count && i < first + kPerLine; ++i) {
                if (i > first) len += std::snprintf(line + len, sizeof line - static_cast<size_t>(len), ", ");
                len += format_value(line + len, sizeof line - static_cast<size_t>(len), base, f, i);
            }
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s%s", fn, lead, line);
        }
    }
}

}  // namespace

void dump_input(const CPQSDR2HDRFW& o, const SDR2HDRINPUT* in, const SDR2HDROUTPUT* out) {
    static const char fn[] = "dump_input";
    if (log_on(o.log_state_list, kInputReg)) {
        dump_fields(fn, "[INFO] [Initial_Input] DSDR2HDRINPUT input->", in, kInputFields, kInputFieldCount);
        dump_fields(fn, "[INFO] [Initial_Input] SDR2HDRFWReg pSDR2HDRFWReg->", o.pSDR2HDRFWReg, kRegFields,
                    kRegFieldCount);
        // No curve step has run yet, so this shows the output_gamma the caller's record came in
        // with.
        __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: Before onDynamicCalculate output->output_gamma = %d\n", fn,
                            static_cast<int>(out->output_gamma));
    }
    if (log_on(o.log_state_list, kMember))
        dump_fields(fn, "[INFO] [Initial_Input] SDR2HDRFWMemberVariable pSDR2HDRFWMV->", o.pSDR2HDRFWMV,
                    kMemberFields, kMemberFieldCount);
}

void dump_output(const CPQSDR2HDRFW& o, const SDR2HDROUTPUT* out) {
    static const char fn[] = "dump_output";
    // GainCurve is skipped by name because it has its own level below; here its 1024 entries would
    // add 64 lines of sixteen.
    if (log_on(o.log_state_list, kOutput))
        dump_fields(fn, "[INFO] [Final_Output] DSDR2HDROUTPUT output->", out, kOutputFields, kOutputFieldCount,
                    "GainCurve");
    if (log_on(o.log_state_list, kOutputGain))
        for (int first = 0; first < 1024; first += 50) {
            // A line of 50 values fits: 50 numbers of at most 10 digits, 49 separators of 2 and a
            // prefix of at most 20 characters make 618. The last line starts at 1000 and holds 24
            // values.
            char line[640];
            int len = std::snprintf(line, sizeof line, "GainCurve[%d..] = ", first);
            for (int i = first; i < 1024 && i < first + 50; ++i)
                len += std::snprintf(line + len, sizeof line - static_cast<size_t>(len), i > first ? ", %u" : "%u",
                                     out->GainCurve[i]);
            __android_log_print(ANDROID_LOG_DEBUG, kTag, "%s: %s", fn, line);
        }
}

}  // namespace sdr2hdr
}  // namespace vt
