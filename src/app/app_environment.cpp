#include "app/app_environment.hpp"

namespace pelmora::app {

AppEnvironment AppEnvironment::from_process() { return AppEnvironment{}; }

}  // namespace pelmora::app
