#pragma once
// The identity twainhost gives itself as an application, and the ids its source manager
// stand-in hands out.
#include <cstring>

#include "twain/twain_types.h"

constexpr TW_UINT32 kAppId = 1;
constexpr TW_UINT32 kSourceId = 2;

inline TW_IDENTITY HostIdentity(TW_UINT16 protocolMinor) {
    TW_IDENTITY app{};
    app.Id = kAppId;
    app.Version.MajorNum = 1;
    app.ProtocolMajor = 1;
    app.ProtocolMinor = protocolMinor;
    app.SupportedGroups = DG_CONTROL | DG_IMAGE;
    std::strcpy(app.Manufacturer, "Dorvelt");
    std::strcpy(app.ProductFamily, "Dorvelt tools");
    std::strcpy(app.ProductName, "twainhost");
    return app;
}
