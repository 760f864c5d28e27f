#pragma once
// The whole format list: the camera file first, then the formats of the document files.
// Programs and the library call this once at start-up.
void RegisterAllDocumentFormats();
