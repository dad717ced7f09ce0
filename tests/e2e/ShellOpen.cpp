// Opens a file with an application registered for "Open with", as Explorer
// does when the user picks it there: the shell's execute request with the
// application's class ("Applications\Kadrix.exe"), which runs the class's
// open command with the file's name for "%1". For the Windows end-to-end
// test, under Wine.
// usage: ShellOpen.exe CLASS FILE   (exit status 0 when the shell ran it)
#include <windows.h>

#include <shellapi.h>

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 3)
        return 2;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_CLASSNAME | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpClass = argv[1];
    info.lpFile = argv[2];
    info.nShow = SW_SHOWNORMAL;
    return ::ShellExecuteExW(&info) ? 0 : 1;
}
