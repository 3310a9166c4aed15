// The adapter library as one include.
#pragma once

#include "zevl2/Access.h"
#include "zevl2/BcObjects.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/ExternalBackend.h"
#include "zevl2/HostObjects.h"
#include "zevl2/Mirror.h"
#include "zevl2/Models.h"
#include "zevl2/PciBackend.h"
#include "zevl2/RamPools.h"
#include "zevl2/RamStacks.h"
#include "zevl2/RtObjects.h"
#include "zevl2/Types.h"
#include "zevl2/UsbBackend.h"
