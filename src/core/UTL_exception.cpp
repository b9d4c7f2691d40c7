// UTL_exception: copying an alert between threads and re-issuing it on the
// main thread as if it had been raised there.
#include "UTL_exception.h"

#include <utility>

exce_class::exce_class(std::string title_, std::string text_, std::string line3_,
                       std::string line4_, const char* file_, int line_, ZAZOVO_alert_mode_t mode_)
    : title(std::move(title_)), text(std::move(text_)), line3(std::move(line3_)),
      line4(std::move(line4_)), file(file_), line(line_), mode(mode_)
{
}

exce_class::~exce_class() = default;

void exce_class::Report() const
{
    ZAZOVO_alert(title, text, line3, line4, mode, file, line);
}
