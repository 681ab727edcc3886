#pragma once
// The host SDK's start-up and shut-down steps, in the module's order, for its
// ordered table: the dispatcher, and the units that keep what they learnt of
// the host (the parameter cache, the host executable's client export and
// file-system functions, the cached client and its services, the host
// modules found, the kinds' pictures, the device families). Their shut-down and start-up run again give
// the module a view of the host as fresh as a newly loaded module's.
#include "Extension.Images.h"
#include "ModuleInit.h"
#include "ORV.SCH.Util.h"
#include "ZUL.Classes.h"
#include "ZUL.DispatchFix.h"
#include "ZUL.HostModules.h"
#include "ZUL.Param.h"
#include "ZUL.Util.h"
#include "ZUL.VFS.h"

#define TVK_HOST_SDK_STEPS                                                     \
  ::tvk::TInitStep{"ZUL.DispatchFix", &::tvk::DispatchFixStartup, nullptr},    \
  ::tvk::TInitStep{"ZUL.Param", nullptr, &::tvk::ParamUnitShutdown},           \
  ::tvk::TInitStep{"ZUL.Util", &::tvk::UtilUnitStartup, &::tvk::UtilUnitShutdown}, \
  ::tvk::TInitStep{"ZUL.VFS", &::tvk::VFSUnitStartup, &::tvk::VFSUnitShutdown},  \
  ::tvk::TInitStep{"ZUL.Classes", nullptr, &::tvk::ClassesUnitShutdown},       \
  ::tvk::TInitStep{"ZUL.HostModules", nullptr, &::tvk::HostModulesUnitShutdown}, \
  ::tvk::TInitStep{"Extension.Images", nullptr, &::tvk::ImagesUnitShutdown},   \
  ::tvk::TInitStep{"ORV.SCH.Util", nullptr, &::tvk::FreeDeviceFamilies},
