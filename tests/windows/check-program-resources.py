#!/usr/bin/env python3
"""Checks what a built Windows program carries, read from the .exe itself.

check-program-resources.py PROGRAM FILE_NAME gui|console

- the subsystem: windowed (gui) or console;
- manifest resource 1 (US English): common controls 6.0.0.0 for amd64, asInvoker, and
  per-monitor DPI awareness (v2, with the older per-monitor form as fallback);
- icon group 1 with nine images: 16, 24, 32 (256 colours and 32-bit), 48, 64, 72, 96, 128;
- version record 1: file and product version 1.0.0.0, texts "1.0.0" (the version that the
  file names, --version and the installer show), the file name given,
  US English with the Unicode code page.
"""
import re
import struct
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


class Program:
    def __init__(self, path):
        with open(path, 'rb') as f:
            self.data = f.read()
        pe = struct.unpack_from('<I', self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b'PE\0\0':
            raise SystemExit(f'{path}: not a PE file')
        sections, optional_size = struct.unpack_from('<H12xH', self.data, pe + 6)
        optional = pe + 24
        if struct.unpack_from('<H', self.data, optional)[0] != 0x20B:
            raise SystemExit(f'{path}: not a 64-bit program')
        self.subsystem = struct.unpack_from('<H', self.data, optional + 68)[0]
        self.rsrc_rva = struct.unpack_from('<I', self.data, optional + 112 + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            size, rva, raw_size, raw = struct.unpack_from('<IIII', self.data, table + 40 * i + 8)
            self.sections.append((rva, max(size, raw_size), raw))
        self.resources = {}
        self._walk(self._offset(self.rsrc_rva), [])

    def _offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise SystemExit(f'address {rva:#x} is in no section')

    def _walk(self, directory, path):
        named, ids = struct.unpack_from('<12xHH', self.data, directory)
        for i in range(named + ids):
            name, target = struct.unpack_from('<II', self.data, directory + 16 + 8 * i)
            key = path + [name]
            if target & 0x80000000:
                self._walk(self._offset(self.rsrc_rva) + (target & 0x7FFFFFFF), key)
            else:
                leaf = self._offset(self.rsrc_rva) + target
                rva, size = struct.unpack_from('<II', self.data, leaf)
                start = self._offset(rva)
                self.resources[tuple(key)] = self.data[start:start + size]

    def resource(self, kind, number):
        found = [(key[2], data) for key, data in self.resources.items()
                 if key[0] == kind and key[1] == number]
        return found


def main():
    path, file_name, kind = sys.argv[1:4]
    program = Program(path)
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    check(program.subsystem == {'gui': 2, 'console': 3}[kind], f'not a {kind} program')

    manifests = program.resource(RT_MANIFEST, 1)
    check(len(manifests) == 1 and manifests[0][0] == 0x409, 'no US English manifest resource 1')
    manifest = manifests[0][1].decode('utf-8') if manifests else ''
    check(re.search(r'name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"\s+'
                    r'processorArchitecture="amd64"', manifest),
          'the manifest does not ask for common controls 6.0.0.0 (amd64)')
    check('level="asInvoker"' in manifest, 'the manifest does not ask to run as invoker')
    check(re.search(r'<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>', manifest),
          'the manifest does not declare per-monitor (v2) DPI awareness')
    check(re.search(r'<dpiAware[^>]*>true/pm</dpiAware>', manifest),
          'the manifest lacks the per-monitor dpiAware fallback')

    groups = program.resource(RT_GROUP_ICON, 1)
    check(len(groups) == 1, 'no icon group 1')
    if groups:
        group = groups[0][1]
        count = struct.unpack_from('<H', group, 4)[0]
        images = []
        for i in range(count):
            width, _, _, _, _, bits, _, number = struct.unpack_from('<BBBBHHIH', group, 6 + 14 * i)
            images.append((width or 256, bits))
            check(program.resource(RT_ICON, number), f'icon image {number} is missing')
        expected = [(16, 32), (24, 32), (32, 8), (32, 32), (48, 32), (64, 32), (72, 32), (96, 32),
                    (128, 32)]
        check(sorted(images) == expected, f'icon images {sorted(images)}, not {expected}')

    versions = program.resource(RT_VERSION, 1)
    check(len(versions) == 1, 'no version record 1')
    if versions:
        record = versions[0][1]
        fixed = record.find(struct.pack('<I', 0xFEEF04BD))
        file_ms, file_ls, product_ms, product_ls = struct.unpack_from('<4I', record, fixed + 8)
        check((file_ms, file_ls, product_ms, product_ls) == (0x10000, 0, 0x10000, 0),
              'file or product version is not 1.0.0.0')
        text = record.decode('utf-16-le', errors='replace')

        def value(key):
            match = re.search(key + r'\x00+([^\x00]*)\x00', text)
            return match.group(1) if match else None

        check(value('FileVersion') == '1.0.0', f'file version text {value("FileVersion")!r}')
        check(value('ProductVersion') == '1.0.0',
              f'product version text {value("ProductVersion")!r}')
        check(value('OriginalFilename') == file_name,
              f'original file name {value("OriginalFilename")!r}, not {file_name!r}')
        check('040904B0' in text or '040904b0' in text, 'no US English Unicode string table')
        check(b'\x09\x04\xb0\x04' in record, 'no translation 0x409, 1200')

    if failures:
        for failure in failures:
            print(f'{path}: {failure}')
        return 1
    print(f'{path}: {kind} program; manifest (common controls 6, asInvoker, per-monitor DPI), '
          f'icon group 1 with 9 images, version 1.0.0 as {file_name}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
