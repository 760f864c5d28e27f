#pragma once
// The library's single application object, made when the library is loaded: it owns the
// source object, the window side and the session, and answers DS_Entry.
#include "camera/camera_photo_source.h"
#include "ds/window_host_module.h"
#include "platform/session_lock.h"
#include "twain/dispatch.h"
#include "twain/np_data_source.h"
#include "twain/session.h"
#include "ui/folder_photo_source.h"
#include "window/qt_window_host.h"

class NPDSApp {
public:
    NPDSApp();
    ~NPDSApp();
    NPDSApp(const NPDSApp&) = delete;
    NPDSApp& operator=(const NPDSApp&) = delete;

    TW_UINT16 Entry(pTW_IDENTITY origin, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data);

private:
    // Start-up work that needs the members in place.
    void InitInstance();

    WindowHostModule hostModule_;
    NPDataSource source_;
    QtWindowHost windowHost_;
    CameraPhotoSource camera_;
    FolderPhotoSource folder_;
    SessionLock sessionLock_;
    TwainSession session_;
    TwainDispatcher dispatcher_;
};

NPDSApp& TheApp();
