#include "platform/SingleInstance.h"

namespace platform {

// Not yet claimed (the named shared block): every copy runs, as when the name cannot be claimed.
InstanceRole ClaimInstance(const std::string&) { return InstanceRole::Unguarded; }
void SetShowRequestHandler(std::function<void()>) {}
void ReleaseInstance() {}

}  // namespace platform
