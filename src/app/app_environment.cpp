#include "app/app_environment.hpp"

namespace pelmora::app {

AppEnvironment AppEnvironment::from_process() {
    AppEnvironment env;
    env.config_location = storage::ConfigLocation::from_env();
    return env;
}

}  // namespace pelmora::app
