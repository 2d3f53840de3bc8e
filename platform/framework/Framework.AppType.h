#pragma once

namespace Framework {

// The kinds of application the framework serves; a web application answers the first unless it
// says otherwise.
enum class TAppType { Web, Desktop, Service };

}  // namespace Framework
