// bare-window.exe: the floor for the benchmark of the Windows build. A plain
// Win32 program that opens a window with a 640x480 client area, of the style
// the library gives its own, draws the one row that combsweep draws first
// (row 1, the right comb, pixel value 10) and ends on Escape. Under Wine,
// nothing can start, show a row or end faster than this.
#include <windows.h>

constexpr int width = 640;
constexpr int height = 480;
constexpr DWORD style = WS_SYSMENU | WS_CAPTION | WS_MINIMIZEBOX;

// Paints the window black with the first row of the right comb, and ends it on Escape.
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        const RECT all = {0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        for (int k = 0; k < 11; ++k) {
            SetPixel(dc, width - 1 - 20 * k, 1, RGB(0, 0, 10));
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_KEYDOWN:
        if (w_param == VK_ESCAPE) {
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(window, message, w_param, l_param);
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASS window_class = {};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    window_class.lpszClassName = "bare-window";
    RegisterClass(&window_class);

    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, style, FALSE);
    HWND window =
        CreateWindowEx(WS_EX_APPWINDOW, "bare-window", "bare-window", style, CW_USEDEFAULT, CW_USEDEFAULT,
                       frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 255;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG message;
    while (GetMessage(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
    return static_cast<int>(message.wParam);
}
