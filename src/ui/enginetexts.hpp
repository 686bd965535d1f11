#pragma once

#include <QString>
#include <string>

namespace quorvane::ui {

// An engine's text in the window's language. The engines have no Qt and write English; their
// fixed texts (refusals, the stages of a progress window) are translated here. A message that
// begins with a fixed refusal gets that sentence translated and keeps the rest; any other text
// (one that names a file, a count or the system's reason) shows as the engine wrote it.
QString EngineText(const std::string& text);

}  // namespace quorvane::ui
