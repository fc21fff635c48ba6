#!/usr/bin/env python3
"""Minimal windeployqt replacement for this cross Qt (Linux host, no wine needed).

deploy-mingw-app.py [--strip] OUTDIR EXE [EXE...]
Copies the EXEs into OUTDIR, then every DLL they (recursively) import that is found in this
Qt's bin/ or in the mingw-w64 runtime (libgcc_s_seh-1, libstdc++-6, libwinpthread-1), plus the
plugins a Widgets app needs: platforms/qwindows.dll, styles/qwindowsvistastyle.dll,
imageformats/*.dll (and their imports). System DLLs (KERNEL32, USER32, ...) are left out.  --strip strips the copied DLLs
(Debian's libstdc++-6.dll shrinks from ~23 MB to ~2 MB; the Qt DLLs here are already stripped).
Env: QT_PREFIX (default: this script's folder), MINGW_GCC (default x86_64-w64-mingw32-g++-posix),
OBJDUMP (default x86_64-w64-mingw32-objdump), DEPLOY_PLUGINS (space-separated, relative to plugins/).
"""
import os, shutil, subprocess, sys, glob

qt = os.environ.get('QT_PREFIX', os.path.dirname(os.path.abspath(__file__)))
gcc = os.environ.get('MINGW_GCC', 'x86_64-w64-mingw32-g++-posix')
objdump = os.environ.get('OBJDUMP', 'x86_64-w64-mingw32-objdump')
plugins = os.environ.get('DEPLOY_PLUGINS',
                         'platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/*.dll').split()

def runtime_dir(name):
    p = subprocess.run([gcc, '-print-file-name=' + name], capture_output=True, text=True).stdout.strip()
    return os.path.dirname(p) if os.path.isabs(p) else None

search = [os.path.join(qt, 'bin')]
for n in ('libgcc_s_seh-1.dll', 'libstdc++-6.dll', 'libwinpthread-1.dll'):
    d = runtime_dir(n)
    if d and d not in search:
        search.append(d)
search += ['/usr/lib/gcc/x86_64-w64-mingw32/12-posix', '/usr/x86_64-w64-mingw32/lib']
index = {}
for d in search:
    for f in glob.glob(os.path.join(d, '*.dll')):
        index.setdefault(os.path.basename(f).lower(), f)

def imports(pe):
    out = subprocess.run([objdump, '-p', pe], capture_output=True, text=True).stdout
    return [l.split(':', 1)[1].strip() for l in out.splitlines() if 'DLL Name:' in l]

def main():
    args = sys.argv[1:]
    strip = '--strip' in args
    args = [a for a in args if a != '--strip']
    if len(args) < 2:
        sys.exit(__doc__)
    outdir = args[0]
    os.makedirs(outdir, exist_ok=True)
    todo = []
    for exe in args[1:]:
        shutil.copy2(exe, outdir); todo.append(os.path.join(outdir, os.path.basename(exe)))
    for pat in plugins:
        for src in glob.glob(os.path.join(qt, 'plugins', pat)):
            rel = os.path.relpath(src, os.path.join(qt, 'plugins'))
            dst = os.path.join(outdir, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(src, dst); todo.append(dst)
    done = set()
    while todo:
        pe = todo.pop()
        for dll in imports(pe):
            key = dll.lower()
            if key in done or key not in index:
                continue
            done.add(key)
            dst = os.path.join(outdir, os.path.basename(index[key]))
            shutil.copy2(index[key], dst); todo.append(dst)
            if strip:
                subprocess.run([objdump.replace('objdump', 'strip'), '--strip-unneeded', dst], check=True)
    for k in sorted(done):
        print(os.path.basename(index[k]))

main()
