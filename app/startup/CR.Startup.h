#pragma once
// The composition root: every process-wide service is installed here, in one place, at start-up
// and removed here, in reverse order, at shutdown. Outside tests nothing else installs a service;
// the subsystems reach them through the service pool (base/core/KT.Services.h).
//
// Installed, in this order:
//   TcrSysPaths               the system roots (environment variables may move them)
//   TcrAppPaths               the program's folders below them, created
//   TcrEnv                    this computer and user (their id files are made below the paths)
//   TktFolderWatch            the folder watch (its thread starts with the first registration)
//   TaeFontList               the installed-font list
//   TktFontLinkTable          the font-link chain of the default sans face
//   TktAdvFontFallback        the fallback faces by Unicode block, with the operator's changes
//   TktBitmapClasses          the classes of the safe and local bitmaps (software canvas) and
//                             the canvas of plain bitmaps (the painter)
//   TktContextBackEnd         the OpenGL back end of the graphics contexts
//   TktContextOptions         the options every graphics context follows (the shrink filter)
//   IDataSourceIntrospection  the SQLite data engine, as the table models ask it
//   TktPresentationsTransition the transition catalogue over the transitions folder, whose
//                             "hlsl" subfolder first receives the sources the program ships
//   presentation defaults     the style values behind every slide's, element's and
//                             presentation's lookup (default transitions, easing, text sizes)
//   TktShowResourceKinds      the resource kinds the presentation loader makes
//   TktTextRenderCacheSource  the text render cache the show controllers share, from the renderer
//   TktImageCollectionList       the image collections built in from the icon theme
//   message boxes             shown by the kit's message box window (the window needs the
//                             application object, which main makes before the first box)
//
// Not here: the services the user interface implements and installs over the system clipboard
// and drag and drop, TktPresentationClipboardAccess (the presentation clipboard; until it is
// installed copying and pasting presentations do nothing) and TktDataObjectCreator (the data
// objects of drags and drops).

// Installs every service on the main thread before anything uses one. Raises when one is already
// installed or cannot be made; what it installed until then is removed again.
void InstallServices();
// Removes every service in reverse order of installation (each missing one is skipped), after
// the last user has stopped.
void UninstallServices();
