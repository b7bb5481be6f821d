#pragma once

#include <functional>

namespace quendly {

// Workaround attribute-run (workarounds.h): the run of a text's offsets
// around `offset` that carry no attributes, as far as such offsets reach
// either way within [0, count). A reader joins the runs of a line into what
// it speaks; a run must hold the offset it was asked for. `bare(k)` says
// whether offset k carries no attributes; `offset` itself must.
struct TextRun
{
    int start;
    int end;
};

inline TextRun bareRunAround(int offset, int count, const std::function<bool(int)> &bare)
{
    TextRun run{offset, offset + 1};
    while (run.start > 0 && bare(run.start - 1))
        --run.start;
    while (run.end < count && bare(run.end))
        ++run.end;
    return run;
}

} // namespace quendly
