#include "InstallFixture.h"
