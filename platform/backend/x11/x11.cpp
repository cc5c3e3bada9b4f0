#include "platform/backend/x11/x11.h"

// The window system's headers come first: X11's macros (Expose, None, ...)
// would otherwise rewrite their names.
#include "platform/clipboard/clipboard.h"
#include "platform/core/backend.h"
#include "platform/sys/sys.h"
#include "platform/windraw/windraw.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace plat::x11 {

namespace {

struct Surface {
  Window xwin = 0;
  WinId win = kNoWindow;
  SurfaceKind kind = SurfaceKind::Frame;
  Rect rect;  // screen rectangle as we last set or learned it
  bool mapped = false;
  // The last presented pixels, for repairing exposures without the program:
  // in a segment shared with the X server when it can reach one, else ours.
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  XImage* shmImage = nullptr;
  XShmSegmentInfo shm{};
  std::uint32_t* Row(int y) {
    if (shmImage) return reinterpret_cast<std::uint32_t*>(shmImage->data + static_cast<std::size_t>(y) *
                                                                               shmImage->bytes_per_line);
    return pixels.data() + static_cast<std::size_t>(y) * width;
  }
};

struct State {
  Display* dpy = nullptr;
  int screen = 0;
  Visual* visual = nullptr;
  int depth = 24;
  GC gc = nullptr;
  Window utility = 0;  // owns the CLIPBOARD selection
  Atom wmProtocols = 0, wmDelete = 0, clipboard = 0, targets = 0, png = 0, wmf = 0, appWmf = 0, incr = 0,
       utf8 = 0, netName = 0, netIcon = 0, netType = 0, typeDialog = 0, typePopup = 0, typeNormal = 0,
       motifHints = 0;
  Cursor arrow = 0, watch = 0;
  int cursorShape = 0;
  bool useShm = false;  // MIT-SHM works with this server (same machine)
  std::map<Window, Surface*> byWindow;
  Backend backend;
};

// One incremental transfer of the clipboard to another program: the data
// goes in pieces into the requestor's property, each after the requestor
// deleted the one before.
struct Transfer {
  Window requestor = 0;
  Atom property = 0;
  Atom type = 0;
  std::vector<std::uint8_t> data;
  std::size_t sent = 0;
};
// Transfers whose requestors still read; a requestor that stops reading
// leaves its transfer here until newer ones push it out.
std::vector<Transfer> gTransfers;
constexpr std::size_t kMaxTransfers = 8;
// Size of each piece: small enough for one request on any server.
constexpr std::size_t kTransferChunk = 65536;

State& S() {
  static State s;
  return s;
}

std::uint32_t Mods(unsigned state) {
  std::uint32_t m = 0;
  if (state & ShiftMask) m |= kModShift;
  if (state & ControlMask) m |= kModCtrl;
  if (state & Mod1Mask) m |= kModAlt;
  return m;
}

// X key symbols to the virtual-key numbers of the programs.
std::int32_t VirtualKeyOf(KeySym sym, unsigned state) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<std::int32_t>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<std::int32_t>('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return static_cast<std::int32_t>('0' + (sym - XK_0));
  if (sym >= XK_F1 && sym <= XK_F12) return static_cast<std::int32_t>(112 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::int32_t>(96 + (sym - XK_KP_0));
  switch (sym) {
    case XK_Break: return kVkBreak;
    case XK_Pause: return (state & ControlMask) ? kVkBreak : kVkPause;  // Ctrl+Pause is Break
    case XK_BackSpace: return kVkBack;
    case XK_Tab:
    case XK_ISO_Left_Tab: return kVkTab;
    case XK_Return:
    case XK_KP_Enter: return kVkReturn;
    case XK_Shift_L:
    case XK_Shift_R: return kVkShift;
    case XK_Control_L:
    case XK_Control_R: return kVkControl;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return kVkAlt;
    case XK_Escape: return kVkEscape;
    case XK_space: return kVkSpace;
    case XK_Prior:
    case XK_KP_Prior: return kVkPageUp;
    case XK_Next:
    case XK_KP_Next: return kVkPageDown;
    case XK_End:
    case XK_KP_End: return kVkEnd;
    case XK_Home:
    case XK_KP_Home: return kVkHome;
    case XK_Left:
    case XK_KP_Left: return kVkLeft;
    case XK_Up:
    case XK_KP_Up: return kVkUp;
    case XK_Right:
    case XK_KP_Right: return kVkRight;
    case XK_Down:
    case XK_KP_Down: return kVkDown;
    case XK_Insert:
    case XK_KP_Insert: return kVkInsert;
    case XK_Delete:
    case XK_KP_Delete: return kVkDelete;
    case XK_KP_Multiply: return 106;
    case XK_KP_Add: return 107;
    case XK_KP_Subtract: return 109;
    case XK_KP_Decimal: return 110;
    case XK_KP_Divide: return 111;
    case XK_minus: return 189;
    case XK_equal: return 187;
    case XK_comma: return 188;
    case XK_period: return 190;
    case XK_slash: return 191;
    case XK_semicolon: return 186;
    default: return 0;
  }
}

void PutPixels(Surface* s, int x, int y, int w, int h) {
  State& st = S();
  if (!s->mapped || s->width == 0 || s->height == 0) return;
  x = std::max(0, x);
  y = std::max(0, y);
  w = std::min(w, s->width - x);
  h = std::min(h, s->height - y);
  if (w <= 0 || h <= 0) return;
  if (s->shmImage) {
    XShmPutImage(st.dpy, s->xwin, st.gc, s->shmImage, x, y, x, y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h), False);
    // The server reads the segment later: it must be done before the
    // next image is written into it.
    XSync(st.dpy, False);
    return;
  }
  XImage* img = XCreateImage(st.dpy, st.visual, static_cast<unsigned>(st.depth), ZPixmap, 0,
                             reinterpret_cast<char*>(s->pixels.data()),
                             static_cast<unsigned>(s->width), static_cast<unsigned>(s->height), 32,
                             s->width * 4);
  if (!img) return;
  XPutImage(st.dpy, s->xwin, st.gc, img, x, y, x, y, static_cast<unsigned>(w),
            static_cast<unsigned>(h));
  img->data = nullptr;  // the pixels are ours
  XDestroyImage(img);
}

// ------------------------------------------------------------------ shared memory

bool gShmFailed = false;
int ShmErrorHandler(Display*, XErrorEvent*) {
  gShmFailed = true;
  return 0;
}

void DropShm(Surface* s) {
  State& st = S();
  if (!s->shmImage) return;
  XShmDetach(st.dpy, &s->shm);
  XSync(st.dpy, False);
  XDestroyImage(s->shmImage);  // frees the image record, not the segment
  shmdt(s->shm.shmaddr);
  s->shmImage = nullptr;
  s->shm = XShmSegmentInfo{};
}

// A surface and its pixel store, freed together when their owner goes.
struct FreeSurface {
  void operator()(Surface* s) const {
    DropShm(s);
    delete s;
  }
};
using OwnedSurface = std::unique_ptr<Surface, FreeSurface>;

// A shared image of the surface's size; false when the server cannot use
// one (another machine, no segments allowed): plain images from then on.
bool MakeShm(Surface* s, int w, int h) {
  State& st = S();
  if (!st.useShm) return false;
  XImage* img = XShmCreateImage(st.dpy, st.visual, static_cast<unsigned>(st.depth), ZPixmap, nullptr,
                                &s->shm, static_cast<unsigned>(w), static_cast<unsigned>(h));
  if (!img || img->bits_per_pixel != 32) {
    if (img) XDestroyImage(img);
    st.useShm = false;
    return false;
  }
  const std::size_t bytes = static_cast<std::size_t>(img->bytes_per_line) * static_cast<std::size_t>(h);
  // A segment refused for lack of memory says nothing about the server:
  // later surfaces try shared memory again.
  s->shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s->shm.shmid < 0) {
    if (errno != ENOMEM && errno != ENOSPC) st.useShm = false;
    XDestroyImage(img);
    return false;
  }
  void* at = shmat(s->shm.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    if (errno != ENOMEM) st.useShm = false;
    shmctl(s->shm.shmid, IPC_RMID, nullptr);
    XDestroyImage(img);
    return false;
  }
  s->shm.shmaddr = img->data = static_cast<char*>(at);
  s->shm.readOnly = False;
  gShmFailed = false;
  XErrorHandler old = XSetErrorHandler(ShmErrorHandler);
  Status ok = XShmAttach(st.dpy, &s->shm);
  XSync(st.dpy, False);
  XSetErrorHandler(old);
  // Marked for removal at once: the segment goes when both sides detach,
  // also when the program ends without tidying up.
  shmctl(s->shm.shmid, IPC_RMID, nullptr);
  if (!ok || gShmFailed) {
    XDestroyImage(img);
    shmdt(at);
    s->shm = XShmSegmentInfo{};
    st.useShm = false;
    return false;
  }
  s->shmImage = img;
  return true;
}

// Makes the surface's pixel store w x h (contents undefined). It is made
// with the surface and follows its size, so that showing a window never
// needs more memory than the window had when it was made or sized. Without
// the memory for it the store is empty and false: nothing is put on the
// screen until the store can be had.
bool SizeStore(Surface* s, int w, int h) {
  if (w == s->width && h == s->height && (s->shmImage || !s->pixels.empty())) return true;
  DropShm(s);
  std::vector<std::uint32_t>().swap(s->pixels);
  s->width = w;
  s->height = h;
  if (MakeShm(s, w, h)) return true;
  // A store that cannot be had is refused as any block is (the memory
  // reserve goes, so that the message telling of the window can be drawn).
  if (AskHeapForCaller([&] { s->pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0); }))
    return true;
  s->width = s->height = 0;
  return false;
}

// ------------------------------------------------------------------ keyboard focus

// Without a window manager nobody gives the keyboard to our windows: a new
// window, a clicked one, and the owner of a window that goes, get it.
void GiveFocus(Surface* s) {
  State& st = S();
  if (st.backend.externalDecorations || !s || s->kind == SurfaceKind::PopupMenu || !s->mapped) return;
  XWindowAttributes a;
  XSync(st.dpy, False);
  if (XGetWindowAttributes(st.dpy, s->xwin, &a) && a.map_state == IsViewable)
    XSetInputFocus(st.dpy, s->xwin, RevertToParent, CurrentTime);
}

Surface* SurfaceOf(WinId win) {
  return win == kNoWindow ? nullptr : reinterpret_cast<Surface*>(GetSurfaceHandle(GetTopLevelOf(win)));
}

// The keyboard leaves a window that goes away or hides: to its owner, or
// else to any frame still shown.
void PassFocusOn(Surface* gone) {
  State& st = S();
  if (st.backend.externalDecorations || gone->kind == SurfaceKind::PopupMenu) return;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(st.dpy, &focus, &revert);
  if (focus != gone->xwin && focus != PointerRoot && focus != None &&
      focus != RootWindow(st.dpy, st.screen))
    return;
  Surface* next = SurfaceOf(GetOwner(gone->win));
  if (next == gone || (next && !next->mapped)) next = nullptr;
  if (!next)
    for (auto& [xw, t] : st.byWindow)
      if (t != gone && t->mapped && t->kind == SurfaceKind::Frame) {
        next = t;
        break;
      }
  if (next) GiveFocus(next);
}

// Exposures are repaired from the last presented pixels, so a window stays
// whole while the program computes and runs no loop.
void RepairExposures() {
  State& st = S();
  XEvent ev;
  while (XCheckTypedEvent(st.dpy, Expose, &ev)) {
    auto it = st.byWindow.find(ev.xexpose.window);
    if (it != st.byWindow.end())
      PutPixels(it->second, ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height);
  }
}

// ------------------------------------------------------------------ clipboard

void ClipboardChanged(void*) {
  State& st = S();
  ClipboardPicture pic;
  if (GetClipboardPicture(&pic))
    XSetSelectionOwner(st.dpy, st.clipboard, st.utility, CurrentTime);
  XFlush(st.dpy);
}

// Requests on another program's window fail when that window goes away
// meanwhile; such errors end the transfer, not the program.
bool gRequestorFailed = false;
int RequestorErrorHandler(Display*, XErrorEvent*) {
  gRequestorFailed = true;
  return 0;
}

template <typename Requests>
bool OnRequestor(Requests requests) {
  Display* dpy = S().dpy;
  XSync(dpy, False);
  gRequestorFailed = false;
  XErrorHandler old = XSetErrorHandler(RequestorErrorHandler);
  requests();
  XSync(dpy, False);
  XSetErrorHandler(old);
  return !gRequestorFailed;
}

void StopWatching(Window requestor) {
  for (const Transfer& t : gTransfers)
    if (t.requestor == requestor) return;
  OnRequestor([&] { XSelectInput(S().dpy, requestor, NoEventMask); });
}

void DropTransfer(std::size_t index) {
  const Window requestor = gTransfers[index].requestor;
  gTransfers.erase(gTransfers.begin() + static_cast<std::ptrdiff_t>(index));
  StopWatching(requestor);
}

// Announces the data by its size in an INCR property and waits for the
// requestor to delete it; false when the requestor's window is gone.
bool StartTransfer(Window requestor, Atom property, Atom type, std::vector<std::uint8_t> data) {
  State& st = S();
  for (std::size_t i = 0; i < gTransfers.size(); ++i) {
    if (gTransfers[i].requestor == requestor && gTransfers[i].property == property) {
      gTransfers.erase(gTransfers.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  if (gTransfers.size() >= kMaxTransfers) DropTransfer(0);
  long size = static_cast<long>(data.size());
  const bool ok = OnRequestor([&] {
    XSelectInput(st.dpy, requestor, PropertyChangeMask);
    XChangeProperty(st.dpy, requestor, property, st.incr, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&size), 1);
  });
  if (!ok) {
    StopWatching(requestor);
    return false;
  }
  gTransfers.push_back(Transfer{requestor, property, type, std::move(data), 0});
  return true;
}

// The requestor deleted the last piece: the next one, or the empty piece
// that ends the transfer.
void ContinueTransfer(const XPropertyEvent& ev) {
  if (ev.state != PropertyDelete) return;
  for (std::size_t i = 0; i < gTransfers.size(); ++i) {
    Transfer& t = gTransfers[i];
    if (t.requestor != ev.window || t.property != ev.atom) continue;
    const std::size_t n = std::min(kTransferChunk, t.data.size() - t.sent);
    const bool ok = OnRequestor([&] {
      XChangeProperty(S().dpy, t.requestor, t.property, t.type, 8, PropModeReplace, t.data.data() + t.sent,
                      static_cast<int>(n));
    });
    t.sent += n;
    if (!ok || n == 0) DropTransfer(i);
    return;
  }
}

void AnswerSelection(const XSelectionRequestEvent& req) {
  State& st = S();
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.requestor = req.requestor;
  reply.selection = req.selection;
  reply.target = req.target;
  reply.time = req.time;
  reply.property = None;
  Atom prop = req.property != None ? req.property : req.target;
  long maxBytes = XMaxRequestSize(st.dpy) * 4 - 256;
  if (req.target == st.targets) {
    Atom list[] = {st.targets, st.png, st.wmf, st.appWmf};
    if (OnRequestor([&] {
          XChangeProperty(st.dpy, req.requestor, prop, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<unsigned char*>(list), 4);
        })) {
      reply.property = prop;
    }
  } else if (req.target == st.png || req.target == st.wmf || req.target == st.appWmf) {
    std::vector<std::uint8_t> data =
        req.target == st.png ? ClipboardPng() : ClipboardPlaceableMetafile();
    if (!data.empty() && static_cast<long>(data.size()) <= maxBytes) {
      if (OnRequestor([&] {
            XChangeProperty(st.dpy, req.requestor, prop, req.target, 8, PropModeReplace, data.data(),
                            static_cast<int>(data.size()));
          })) {
        reply.property = prop;
      }
    } else if (!data.empty() && StartTransfer(req.requestor, prop, req.target, std::move(data))) {
      // Too large for one request: it goes in pieces.
      reply.property = prop;
    }
  }
  OnRequestor([&] { XSendEvent(st.dpy, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply)); });
}

// ------------------------------------------------------------------ events

// Replaces *ev by the last of the motion events of `xwin` that directly
// follow it in the queue.
void TakeFollowingMotion(Window xwin, XEvent* ev) {
  Display* dpy = S().dpy;
  XEvent next;
  while (XEventsQueued(dpy, QueuedAfterReading) > 0) {
    XPeekEvent(dpy, &next);
    if (next.type != MotionNotify || next.xany.window != xwin) return;
    XNextEvent(dpy, ev);
  }
}

void Handle(XEvent& ev) {
  State& st = S();
  if (ev.type == SelectionRequest) {
    AnswerSelection(ev.xselectionrequest);
    return;
  }
  if (ev.type == PropertyNotify) {
    ContinueTransfer(ev.xproperty);
    return;
  }
  if (ev.type == SelectionClear) {
    if (ev.xselectionclear.selection == st.clipboard) DropClipboardContents();
    return;
  }
  auto it = st.byWindow.find(ev.xany.window);
  if (it == st.byWindow.end()) return;
  Surface* s = it->second;
  InputEvent in;
  in.surface = s->win;
  switch (ev.type) {
    case Expose:
      PutPixels(s, ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height);
      return;
    // Mouse positions go as screen coordinates: a window being dragged
    // moves between the event and its handling, the screen does not.
    case ButtonPress:
    case ButtonRelease:
      if (ev.xbutton.button != Button1) return;
      if (ev.type == ButtonPress) GiveFocus(s);
      in.kind = ev.type == ButtonPress ? InputEvent::ButtonDown : InputEvent::ButtonUp;
      in.surface = kNoWindow;
      in.x = ev.xbutton.x_root;
      in.y = ev.xbutton.y_root;
      in.mods = Mods(ev.xbutton.state);
      break;
    case MotionNotify: {
      // Only the latest position of a burst of motion matters; the burst
      // ends at the first other event, so a move that came after a button
      // release is never taken in front of it.
      TakeFollowingMotion(s->xwin, &ev);
      in.kind = InputEvent::MouseMove;
      in.surface = kNoWindow;
      in.x = ev.xmotion.x_root;
      in.y = ev.xmotion.y_root;
      in.mods = Mods(ev.xmotion.state);
      break;
    }
    case KeyPress:
    case KeyRelease: {
      char buf[16] = {};
      KeySym sym = NoSymbol;
      int n = XLookupString(&ev.xkey, buf, sizeof buf, &sym, nullptr);
      in.kind = ev.type == KeyPress ? InputEvent::KeyDown : InputEvent::KeyUp;
      in.key = VirtualKeyOf(sym, ev.xkey.state);
      in.mods = Mods(ev.xkey.state);
      if (n == 1) in.character = static_cast<unsigned char>(buf[0]);
      if (in.key == kVkBreak) in.character = 0;
      if (in.key == 0 && in.character == 0) return;
      break;
    }
    case FocusIn:
      // A window manager gave the keyboard to this window (a click on the
      // title bar it draws, a key of its own): the window system is told,
      // so keys go where the desktop shows the focus. Without one, only we
      // move the focus, and the window system knows already. Focus changes
      // of keyboard grabs and those through the pointer are no choice of a
      // window.
      if (!st.backend.externalDecorations || s->kind == SurfaceKind::PopupMenu) return;
      if (ev.xfocus.mode != NotifyNormal && ev.xfocus.mode != NotifyWhileGrabbed) return;
      if (ev.xfocus.detail == NotifyPointer || ev.xfocus.detail == NotifyPointerRoot ||
          ev.xfocus.detail == NotifyDetailNone || ev.xfocus.detail == NotifyInferior)
        return;
      in.kind = InputEvent::SurfaceActivated;
      break;
    case ClientMessage:
      if (static_cast<Atom>(ev.xclient.data.l[0]) != st.wmDelete) return;
      in.kind = InputEvent::CloseRequest;
      break;
    case ConfigureNotify: {
      // Without a window manager only we move windows, and the window
      // system knows already; reports of our own moves arriving late
      // would only drag a window back.
      if (!st.backend.externalDecorations) return;
      // Where the window manager put or sized the window: the last report counts.
      while (XCheckTypedWindowEvent(st.dpy, s->xwin, ConfigureNotify, &ev)) {
      }
      int x = 0, y = 0;
      Window child;
      XTranslateCoordinates(st.dpy, s->xwin, RootWindow(st.dpy, st.screen), 0, 0, &x, &y, &child);
      int w = ev.xconfigure.width, h = ev.xconfigure.height;
      if (w != s->rect.width() || h != s->rect.height()) {
        s->rect = Rect{x, y, x + w, y + h};
        in.kind = InputEvent::SurfaceResized;
        in.x = x;
        in.y = y;
        in.width = w;
        in.height = h;
        break;
      }
      if (x != s->rect.left || y != s->rect.top) {
        s->rect = Rect{x, y, x + w, y + h};
        in.kind = InputEvent::SurfaceMoved;
        in.x = x;
        in.y = y;
        break;
      }
      return;
    }
    default:
      return;
  }
  QueueInput(in);
}

// ------------------------------------------------------------------ back-end entries

// The standard Motif hints of a window: which of the fields are set, then
// the functions and decorations a window manager gives it.
constexpr long kMotifHintsFunctions = 1, kMotifHintsDecorations = 2;
constexpr long kMotifFunctionMove = 4, kMotifFunctionClose = 32;
constexpr long kMotifDecorBorder = 2, kMotifDecorTitle = 8, kMotifDecorMenu = 16;

// Dialogs and message boxes are neither sized, minimised nor maximised: a
// window manager offers only moving and closing, under a title (a message
// box's is empty) with its menu, inside a border.
void SetFixedDialogHints(Window xw) {
  State& st = S();
  const long hints[5] = {kMotifHintsFunctions | kMotifHintsDecorations, kMotifFunctionMove | kMotifFunctionClose,
                         kMotifDecorBorder | kMotifDecorTitle | kMotifDecorMenu, 0, 0};
  XChangeProperty(st.dpy, xw, st.motifHints, st.motifHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

// The class icon for the desktop's task list and title bars, at the two
// sizes window managers ask for most.
void SetWindowIcon(Window xw, WinId win) {
  State& st = S();
  const WindowClass* cls = FindWindowClass(GetClassName(win));
  if (!cls || !cls->icon) return;
  std::vector<unsigned long> data;  // format 32 properties travel as longs
  for (int size : {32, 16}) {
    std::vector<std::uint32_t> px;
    if (!RenderIcon(cls->icon, size, &px)) continue;
    data.push_back(static_cast<unsigned long>(size));
    data.push_back(static_cast<unsigned long>(size));
    for (std::uint32_t p : px) data.push_back(p);
  }
  if (data.empty()) return;
  XChangeProperty(st.dpy, xw, st.netIcon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// The program's name and class (WM_CLASS) on every window it shows, so that
// window managers and task bars group its frame, dialogs, message boxes and
// menus as one program's and can match them by name: the instance is the
// name in lower case ("vyr"), the class as the program writes it ("Vyr").
// A program that never named itself goes by its executable's name.
void SetProgramClass(Window xw) {
  std::string cls = GetProgramName();
  if (cls.empty()) cls = program_invocation_short_name;
  if (cls.empty()) return;
  std::string instance = cls;
  for (char& ch : instance) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  cls[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cls[0])));
  XClassHint hint{};
  hint.res_name = instance.data();
  hint.res_class = cls.data();
  XSetClassHint(S().dpy, xw, &hint);
}

std::uintptr_t CreateSurface(WinId win, SurfaceKind kind, const Rect& r, const char* title) {
  State& st = S();
  XSetWindowAttributes a{};
  a.background_pixmap = None;
  a.bit_gravity = NorthWestGravity;
  a.override_redirect = kind == SurfaceKind::PopupMenu ? True : False;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                 KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
  int w = std::max(1, r.width()), h = std::max(1, r.height());
  OwnedSurface s(new (std::nothrow) Surface);
  if (!s || !SizeStore(s.get(), w, h)) return 0;
  Window xw = XCreateWindow(st.dpy, RootWindow(st.dpy, st.screen), r.left, r.top,
                            static_cast<unsigned>(w), static_cast<unsigned>(h), 0, st.depth,
                            InputOutput, st.visual,
                            CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask, &a);
  if (!xw) return 0;
  s->xwin = xw;
  s->win = win;
  s->kind = kind;
  s->rect = r;
  st.byWindow[xw] = s.get();
  XSetWMProtocols(st.dpy, xw, &st.wmDelete, 1);
  XSizeHints hints{};
  // Static gravity: the window itself, not a frame a window manager puts
  // around it, goes where the window system says.
  hints.flags = USPosition | USSize | PWinGravity;
  hints.win_gravity = StaticGravity;
  hints.x = r.left;
  hints.y = r.top;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(st.dpy, xw, &hints);
  Atom type = kind == SurfaceKind::PopupMenu                                      ? st.typePopup
              : (kind == SurfaceKind::Dialog || kind == SurfaceKind::MessageBox) ? st.typeDialog
                                                                                  : st.typeNormal;
  XChangeProperty(st.dpy, xw, st.netType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type), 1);
  if (kind == SurfaceKind::Dialog || kind == SurfaceKind::MessageBox) SetFixedDialogHints(xw);
  if (kind != SurfaceKind::Frame) {
    WinId owner = GetOwner(win);
    if (owner != kNoWindow) {
      auto* os = reinterpret_cast<Surface*>(GetSurfaceHandle(GetTopLevelOf(owner)));
      if (os) XSetTransientForHint(st.dpy, xw, os->xwin);
    }
  }
  std::string t = title ? title : "";
  XStoreName(st.dpy, xw, t.c_str());
  XChangeProperty(st.dpy, xw, st.netName, st.utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
  SetWindowIcon(xw, win);
  SetProgramClass(xw);
  XDefineCursor(st.dpy, xw, st.cursorShape ? st.watch : st.arrow);
  XFlush(st.dpy);
  // The window system owns the surface from here until DestroySurface.
  return reinterpret_cast<std::uintptr_t>(s.release());
}

void DestroySurface(std::uintptr_t handle) {
  State& st = S();
  const OwnedSurface s(reinterpret_cast<Surface*>(handle));
  if (!s) return;
  st.byWindow.erase(s->xwin);
  if (s->mapped) {
    XUnmapWindow(st.dpy, s->xwin);
    s->mapped = false;
    PassFocusOn(s.get());
  }
  XDestroyWindow(st.dpy, s->xwin);
  XFlush(st.dpy);
}

bool ConfigureSurface(std::uintptr_t handle, const Rect& r, bool visible) {
  State& st = S();
  auto* s = reinterpret_cast<Surface*>(handle);
  if (!s) return true;
  int w = std::max(1, r.width()), h = std::max(1, r.height());
  const bool stored = SizeStore(s, w, h);
  if (!(r == s->rect)) {
    s->rect = r;
    XMoveResizeWindow(st.dpy, s->xwin, r.left, r.top, static_cast<unsigned>(w),
                      static_cast<unsigned>(h));
  }
  if (visible && !s->mapped) {
    XMapRaised(st.dpy, s->xwin);
    s->mapped = true;
    PutPixels(s, 0, 0, s->width, s->height);
    GiveFocus(s);
  } else if (!visible && s->mapped) {
    XUnmapWindow(st.dpy, s->xwin);
    s->mapped = false;
    PassFocusOn(s);
  } else if (visible && s->kind != SurfaceKind::Frame) {
    XRaiseWindow(st.dpy, s->xwin);
  }
  XFlush(st.dpy);
  return stored;
}

void SetSurfaceTitle(std::uintptr_t handle, const char* title) {
  State& st = S();
  auto* s = reinterpret_cast<Surface*>(handle);
  if (!s) return;
  std::string t = title ? title : "";
  XStoreName(st.dpy, s->xwin, t.c_str());
  XChangeProperty(st.dpy, s->xwin, st.netName, st.utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t.data()), static_cast<int>(t.size()));
  XFlush(st.dpy);
}

void Present(std::uintptr_t handle, const std::uint32_t* pixels, std::int32_t stride,
             std::int32_t width, std::int32_t height, const Rect& area) {
  State& st = S();
  auto* s = reinterpret_cast<Surface*>(handle);
  if (!s || width <= 0 || height <= 0) return;
  // The store follows the surface's size; one that could not is tried
  // again here, and without it nothing is shown this time.
  if (!SizeStore(s, width, height)) return;
  for (int y = 0; y < height; ++y)
    std::memcpy(s->Row(y), pixels + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 4);
  RepairExposures();
  PutPixels(s, area.left, area.top, area.width(), area.height());
  XFlush(st.dpy);
}

int Wait(std::int32_t timeoutMs) {
  State& st = S();
  XFlush(st.dpy);
  if (!XPending(st.dpy)) {
    pollfd p{ConnectionNumber(st.dpy), POLLIN, 0};
    int rc = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
    if (rc == 0) return 0;
    if (rc < 0) return 1;
    if (p.revents & (POLLHUP | POLLERR)) return -1;
  }
  while (XPending(st.dpy)) {
    XEvent ev;
    XNextEvent(st.dpy, &ev);
    Handle(ev);
  }
  return 1;
}

void PollInput() {
  State& st = S();
  while (XPending(st.dpy)) {
    XEvent ev;
    XNextEvent(st.dpy, &ev);
    Handle(ev);
  }
}

void SetCursorShape(int shape) {
  State& st = S();
  st.cursorShape = shape;
  for (auto& [xw, s] : st.byWindow) XDefineCursor(st.dpy, xw, shape ? st.watch : st.arrow);
  XFlush(st.dpy);
}

int ReadDpi(Display* dpy) {
  const char* res = XResourceManagerString(dpy);
  if (!res) return 96;
  std::string all(res);
  auto at = all.find("Xft.dpi:");
  if (at == std::string::npos) return 96;
  int dpi = std::atoi(all.c_str() + at + 8);
  return dpi >= 48 && dpi <= 480 ? dpi : 96;
}

const Backend* Open(const char* displayName, std::string* error) {
  State& st = S();
  if (st.dpy) return &st.backend;
  if (!displayName || !*displayName) {
    *error = "no X display is named (DISPLAY is not set)";
    return nullptr;
  }
  st.dpy = XOpenDisplay(displayName);
  if (!st.dpy) {
    *error = std::string("cannot open the X display ") + displayName;
    return nullptr;
  }
  st.screen = DefaultScreen(st.dpy);
  XVisualInfo vi{};
  if (XMatchVisualInfo(st.dpy, st.screen, 24, TrueColor, &vi) && vi.red_mask == 0xFF0000 &&
      vi.green_mask == 0xFF00 && vi.blue_mask == 0xFF) {
    st.visual = vi.visual;
    st.depth = 24;
  } else {
    XCloseDisplay(st.dpy);
    st.dpy = nullptr;
    *error = "the X display has no 24-bit true-colour visual";
    return nullptr;
  }
  st.gc = XCreateGC(st.dpy, RootWindow(st.dpy, st.screen), 0, nullptr);
  st.useShm = XShmQueryExtension(st.dpy) && !std::getenv("HOLMIRA_NO_SHM");
  auto atom = [&](const char* n) { return XInternAtom(st.dpy, n, False); };
  st.wmProtocols = atom("WM_PROTOCOLS");
  st.wmDelete = atom("WM_DELETE_WINDOW");
  st.clipboard = atom("CLIPBOARD");
  st.targets = atom("TARGETS");
  st.png = atom("image/png");
  st.wmf = atom("image/x-wmf");
  st.appWmf = atom("application/x-wmf");
  st.incr = atom("INCR");
  st.utf8 = atom("UTF8_STRING");
  st.netName = atom("_NET_WM_NAME");
  st.netIcon = atom("_NET_WM_ICON");
  st.netType = atom("_NET_WM_WINDOW_TYPE");
  st.typeDialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  st.typePopup = atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
  st.typeNormal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
  st.motifHints = atom("_MOTIF_WM_HINTS");
  st.arrow = XCreateFontCursor(st.dpy, XC_left_ptr);
  st.watch = XCreateFontCursor(st.dpy, XC_watch);
  st.utility = XCreateSimpleWindow(st.dpy, RootWindow(st.dpy, st.screen), 0, 0, 1, 1, 0, 0, 0);
  // A window manager that announces itself draws captions and borders of
  // top-level windows; without one (a bare X server) we draw our own.
  Atom check = atom("_NET_SUPPORTING_WM_CHECK");
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool wm = XGetWindowProperty(st.dpy, RootWindow(st.dpy, st.screen), check, 0, 1, False,
                               XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
            n == 1;
  if (data) XFree(data);
  Backend& b = st.backend;
  b.name = "x11";
  b.screenWidth = DisplayWidth(st.dpy, st.screen);
  b.screenHeight = DisplayHeight(st.dpy, st.screen);
  b.dotsPerInch = ReadDpi(st.dpy);
  b.externalDecorations = wm;
  b.createSurface = CreateSurface;
  b.destroySurface = DestroySurface;
  b.configureSurface = ConfigureSurface;
  b.setSurfaceTitle = SetSurfaceTitle;
  b.present = Present;
  b.wait = Wait;
  b.setCursor = SetCursorShape;
  b.pollInput = PollInput;
  InstallWindowDrawing();
  SetClipboardChangedHook(ClipboardChanged, nullptr);
  return &b;
}

}  // namespace

void RegisterX11Backend() { RegisterDisplayOpener(Open); }

bool StartProgramDisplay(std::string* error) {
  RegisterX11Backend();
  const char* const noMemory = "not enough memory to start.";
  // Without room for the memory reserve the program could not tell of any
  // later shortage: it says so before it opens its display. The display and
  // the fonts then have that room, and the reserve is taken after them.
  if (!HasRoomForMemoryReserve()) {
    *error = noMemory;
    return false;
  }
  if (!StartDisplayBackend(error)) return false;
  if (!PrepareFonts() || !TakeMemoryReserve()) {
    *error = noMemory;
    return false;
  }
  return true;
}

}  // namespace plat::x11
