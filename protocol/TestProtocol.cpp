#include "protocol/TestProtocol.h"

CTestProtocol::CTestProtocol() = default;
