// Checks a menu picture file the way the menu reads it, and tells what would go wrong.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/menu_picture/layout.h"

enum class Severity { Info, Warning, Error };

struct Finding {
    Severity severity;
    // A short fixed name of the kind of finding, e.g. "short-data" or "wrong-colour".
    std::string kind;
    std::string text;
};

struct CheckResult {
    std::vector<Finding> findings; // in the order of the report
    // The 64,000 colour indices and the file's 768 palette bytes, as the menu reads them;
    // valid only when decoded is true.
    bool decoded = false;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;

    int Count(Severity severity) const;
    bool Has(const std::string& kind) const;
};

// Checks the bytes of a picture file. With a layout that gives item areas, every pixel is
// checked against the area it lies in; otherwise each item's area is derived from where its
// colours are drawn. Never fails on damaged data: it reports it.
CheckResult CheckMenuPicture(const std::vector<uint8_t>& file, const Layout& layout);

// The report as text: one finding per line, errors and warnings marked, and a verdict.
std::string FormatCheckReport(const std::string& name, const CheckResult& result);
