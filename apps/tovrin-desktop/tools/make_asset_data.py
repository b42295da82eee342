#!/usr/bin/env python3
# Writes src/ui/asset_data.cpp: the app's own drawings (line icons, file-type and folder icons,
# brand logos), compiled into the executable. Run again after changing a drawing.
import struct, zlib, colorsys, hashlib, pathlib

ICONS = {
 "alert": "M8 2 L14.5 13.5 H1.5 Z M8 6.5 V9.5 M8 11.5 V11.6",
 "archive": "M2 3 H14 V6 H2 Z M3 6 V13 H13 V6 M6.5 8.5 H9.5",
 "arrow-up": "M8 13.5 V2.5 M3.5 7 L8 2.5 L12.5 7",
 "at": "M10.5 8 A2.5 2.5 0 1 1 10.5 7.9 M10.5 5.5 V9 Q10.5 11 12.5 10.5 Q14.5 9.5 14 7 A6 6 0 1 0 11 13",
 "bell": "M4 11 V7 A4 4 0 0 1 12 7 V11 L13 12.5 H3 Z M6.5 14 H9.5",
 "book": "M3 2.5 H12.5 V13.5 H3 Z M3 11 H12.5 M5.5 5 H10",
 "bot": "M3 5.5 H13 V13 H3 Z M8 5.5 V3 M6 9 V9.1 M10 9 V9.1 M1.5 9 H3 M13 9 H14.5",
 "brain": "M8 3 V13 M8 3 A3 3 0 0 0 3 6 A3 3 0 0 0 3.5 11 A2.5 2.5 0 0 0 8 13 M8 3 A3 3 0 0 1 13 6 A3 3 0 0 1 12.5 11 A2.5 2.5 0 0 1 8 13",
 "calendar": "M2.5 3.5 H13.5 V13.5 H2.5 Z M2.5 6.5 H13.5 M5.5 2 V5 M10.5 2 V5",
 "check": "M3 8.5 L6.5 12 L13 4.5",
 "chevron-down": "M4 6 L8 10 L12 6",
 "chevron-left": "M10 4 L6 8 L10 12",
 "chevron-right": "M6 4 L10 8 L6 12",
 "chevron-up": "M4 10 L8 6 L12 10",
 "circle": "M8 2 A6 6 0 1 1 7.99 2 Z",
 "circle-check": "M8 2 A6 6 0 1 1 7.99 2 Z M5.5 8 L7.3 9.8 L10.5 6.5",
 "cloud": "M4.5 12.5 A3 3 0 0 1 4.5 6.5 A4 4 0 0 1 12 7 A2.75 2.75 0 0 1 12 12.5 Z",
 "cpu": "M4 4 H12 V12 H4 Z M6.5 6.5 H9.5 V9.5 H6.5 Z M6 2 V4 M10 2 V4 M6 12 V14 M10 12 V14 M2 6 H4 M2 10 H4 M12 6 H14 M12 10 H14",
 "download": "M8 2.5 V10.5 M4.5 7 L8 10.5 L11.5 7 M3 13.5 H13",
 "external-link": "M9.5 2.5 H13.5 V6.5 M13.5 2.5 L7.5 8.5 M11.5 9.5 V13.5 H2.5 V4.5 H6.5",
 "spinner": "M8 2 A6 6 0 1 1 2 8",
 "eye": "M1.5 8 Q8 1 14.5 8 Q8 15 1.5 8 Z M8 6 A2 2 0 1 1 7.99 6 Z",
 "file": "M4 1.5 H9.5 L12.5 4.5 V14.5 H4 Z M9.5 1.5 V4.5 H12.5",
 "files": "M5.5 1.5 H10.5 L13.5 4.5 V12 H5.5 Z M3 4.5 V14.5 H10.5",
 "folder": "M1.5 3.5 H6 L7.5 5 H14.5 V13 H1.5 Z",
 "git-branch": "M5 2.5 V13.5 M11 2.5 A1.75 1.75 0 1 1 10.99 2.5 M11 6 Q11 9 5 10",
 "git-graph": "M4 2 V14 M12 2 V14 M4 8 H12 M4 8 A1.5 1.5 0 1 1 3.99 8",
 "git-merge": "M5 2.5 V13.5 M5 4 Q5 9 11 10 M11 8.5 A1.5 1.5 0 1 1 10.99 8.5",
 "git-pr": "M4.5 2.5 V13.5 M11.5 13.5 V6 Q11.5 4 9.5 4 H7 M8.5 2.5 L7 4 L8.5 5.5",
 "github": "M8 1.5 A6.5 6.5 0 0 0 6 14.2 V11.8 Q4 12.3 3.5 10.8 M10 14.2 V11.5 Q10 10.3 9.3 10 Q12 9.7 12 7 Q12 5.9 11.3 5.2 Q11.5 4.2 11.1 3.5 Q10.3 3.5 9.4 4.2 A6 6 0 0 0 6.6 4.2 Q5.7 3.5 4.9 3.5 Q4.5 4.2 4.7 5.2 Q4 5.9 4 7 Q4 9.7 6.7 10 Q6 10.5 6 11.8 M10 14.2 A6.5 6.5 0 0 0 8 1.5",
 "globe": "M8 1.5 A6.5 6.5 0 1 1 7.99 1.5 Z M1.5 8 H14.5 M8 1.5 Q4 8 8 14.5 Q12 8 8 1.5",
 "history": "M2.5 8 A5.5 5.5 0 1 0 4.2 4 M2.5 2.5 V5 H5 M8 5 V8 L10 10",
 "inbox": "M1.5 9 L4 3 H12 L14.5 9 V13.5 H1.5 Z M1.5 9 H5.5 L6.5 10.5 H9.5 L10.5 9 H14.5",
 "kanban": "M2 2.5 H14 V13.5 H2 Z M5 5 V11 M8 5 V8 M11 5 V9.5",
 "layers": "M8 2 L14.5 5.5 L8 9 L1.5 5.5 Z M1.5 8.5 L8 12 L14.5 8.5",
 "link": "M6.5 9.5 L9.5 6.5 M7 4.5 L8.5 3 A2.5 2.5 0 0 1 13 7.5 L11.5 9 M9 11.5 L7.5 13 A2.5 2.5 0 0 1 3 8.5 L4.5 7",
 "mail": "M1.5 3.5 H14.5 V12.5 H1.5 Z M1.5 3.5 L8 9 L14.5 3.5",
 "message-square": "M2 2.5 H14 V11 H6 L3 13.5 V11 H2 Z",
 "more": "M3 8 V8.1 M8 8 V8.1 M13 8 V8.1",
 "paperclip": "M13 7.5 L8 12.5 A3 3 0 0 1 3.5 8 L9 2.5 A2 2 0 0 1 12 5.5 L6.5 11 A1 1 0 0 1 5 9.5 L10 4.5",
 "pencil": "M11 2 L14 5 L5.5 13.5 H2.5 V10.5 Z M9.5 3.5 L12.5 6.5",
 "play": "M4.5 2.5 L13 8 L4.5 13.5 Z",
 "plus": "M8 3 V13 M3 8 H13",
 "refresh": "M13.5 8 A5.5 5.5 0 1 1 11.9 4.1 M13.5 2 V5 H10.5",
 "search": "M7 2 A5 5 0 1 1 6.99 2 Z M10.5 10.5 L14 14",
 "settings": "M8 5.5 A2.5 2.5 0 1 1 7.99 5.5 Z M8 1.5 V3 M8 13 V14.5 M1.5 8 H3 M13 8 H14.5 M3.4 3.4 L4.5 4.5 M11.5 11.5 L12.6 12.6 M3.4 12.6 L4.5 11.5 M11.5 4.5 L12.6 3.4",
 "shield": "M8 1.5 L13.5 3.5 V8 Q13.5 12 8 14.5 Q2.5 12 2.5 8 V3.5 Z",
 "slash": "M11 2.5 L5 13.5",
 "sparkles": "M7 2 L8.2 5.8 L12 7 L8.2 8.2 L7 12 L5.8 8.2 L2 7 L5.8 5.8 Z M12.5 10 L13 12 L15 12.5 L13 13 L12.5 15 L12 13 L10 12.5 L12 12 Z",
 "split": "M2.5 2.5 H13.5 V13.5 H2.5 Z M8 2.5 V13.5",
 "stop": "M3.5 3.5 H12.5 V12.5 H3.5 Z",
 "terminal": "M1.5 2.5 H14.5 V13.5 H1.5 Z M4 6 L6.5 8 L4 10 M8 10.5 H12",
 "user": "M8 2 A3 3 0 1 1 7.99 2 Z M2.5 14.5 Q2.5 9.5 8 9.5 Q13.5 9.5 13.5 14.5",
 "wrench": "M10.5 1.8 A3.5 3.5 0 0 0 9.2 7 L2.5 13.5 L3.5 14.5 L10 7.8 A3.5 3.5 0 0 0 14.2 5.5 L12 6 L10 4 L10.5 1.8 Z",
 "x": "M4 4 L12 12 M12 4 L4 12",
 "zap": "M9 1.5 L3 9 H8 L7 14.5 L13 7 H8 Z",
}
FILE_ICONS = "astro audio biome c certificate changelog claude cmake console cpp csharp css dart database diff docker document editorconfig elixir eslint exe file font git go go-mod gradle graphql h haskell hpp html http image java javascript json jupyter key kotlin less lock log lua makefile markdown nix nodejs npm pdf perl php pnpm powerpoint powershell prettier proto python r react react_ts readme ruby rust sass scala settings svelte svg swift table tailwindcss terraform test-js test-ts tex todo toml tsconfig tune turborepo typescript typescript-def video vite vue webassembly word xml yaml yarn zig zip".split()
FOLDERS = "api app claude client components config core css desktop dist docs git github images lib node packages (plain) public resource scripts server src target test tools ui utils vscode".split()
BRANDS = ["codex", "claude", "github", "gitlab", "chatgpt", "bitbucket", "antigravity", "azuredevops"]
assert len(ICONS) == 56 and len(FILE_ICONS) == 93 and len(FOLDERS) == 29

def colour(stem):
    h = int(hashlib.sha1(stem.encode()).hexdigest()[:4], 16) / 65535
    r, g, b = colorsys.hls_to_rgb(h, 0.5, 0.6)
    return "#%02x%02x%02x" % (int(r * 255), int(g * 255), int(b * 255))

def line_icon(d):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16" fill="none" '
            'stroke="#000" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"><path d="%s"/></svg>' % d)

def file_icon(stem):
    c = colour(stem)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
            '<path d="M3.5 1.5 H9.5 L12.5 4.5 V14.5 H3.5 Z" fill="%s" fill-opacity="0.18" stroke="%s"/>'
            '<rect x="5" y="9" width="6" height="3" rx="0.8" fill="%s"/></svg>' % (c, c, c))

def folder_icon(stem, open_):
    c = colour("folder-" + stem)
    body = "M1.5 13 L3.5 6.5 H14.5 L12.5 13 Z" if open_ else "M1.5 3.5 H6 L7.5 5 H14.5 V13 H1.5 Z"
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">'
            '<path d="M1.5 3.5 H6 L7.5 5 H13 V6.5 M1.5 3.5 V13" fill="none" stroke="%s"/>'
            '<path d="%s" fill="%s" fill-opacity="0.5" stroke="%s"/></svg>' % (c, body, c, c))

def png(stem, size=32):
    c = colour("brand-" + stem)
    r, g, b = (int(c[i:i + 2], 16) for i in (1, 3, 5))
    rows = b""
    for y in range(size):
        rows += b"\0"
        for x in range(size):
            dx, dy = x - size / 2 + 0.5, y - size / 2 + 0.5
            inside = dx * dx + dy * dy <= (size / 2 - 1) ** 2
            ring = inside and dx * dx + dy * dy >= (size / 2 - 7) ** 2
            rows += bytes((r, g, b, 255)) if ring else bytes((r, g, b, 90)) if inside else bytes(4)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))

def literal(data: bytes):
    # Octal escapes are always three digits, so no escape runs into the next character.
    out, line = [], ""
    for byte in data:
        line += ("\\%03o" % byte) if byte < 32 or byte > 126 or chr(byte) in '"\\?' else chr(byte)
        if len(line) > 100:
            out.append(line)
            line = ""
    out.append(line)
    return "\n".join('"%s"' % l for l in out)

def entry(path, data):
    return '    {"%s", std::string_view(%s, %d)},\n' % (path, literal(data), len(data))

src = ['// Generated by tools/make_asset_data.py; do not edit.\n#include "ui/asset_data.h"\n\n'
       'namespace tovrin_desktop::ui::asset_data {\n\n']
groups = [
    ("icons", [("icons/%s.svg" % s, line_icon(d).replace("\"", "'").encode()) for s, d in ICONS.items()]),
    ("brands", [("brands/%s.png" % s, png(s)) for s in BRANDS]),
    ("file_icons", [("file-icons/%s.svg" % s, file_icon(s).replace("\"", "'").encode()) for s in FILE_ICONS]),
]
folders = []
for s in FOLDERS:
    closed = "file-icons/folder.svg" if s == "(plain)" else "file-icons/folder-%s.svg" % s
    opened = "file-icons/folder-open.svg" if s == "(plain)" else "file-icons/folder-%s-open.svg" % s
    folders += [(closed, folder_icon(s, False).replace("\"", "'").encode()), (opened, folder_icon(s, True).replace("\"", "'").encode())]
groups.append(("folder_icons", folders))
for name, items in groups:
    src.append("const std::array<Asset, %d> %s = {{\n" % (len(items), name))
    for path, data in items:
        src.append(entry(path, data))
    src.append("}};\n\n")
src.append("}  // namespace tovrin_desktop::ui::asset_data\n")
out = pathlib.Path(__file__).resolve().parent.parent / "src/ui/asset_data.cpp"
out.write_text("".join(src))
