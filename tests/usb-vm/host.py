#!/usr/bin/env python3
"""The host side of the USB serial lane.

Boots the virtual machine (kernel and initramfs given), and serves the checks that run inside
it over a second serial line: each request is one line, each answer one line.

    unit NAME SCENARIO   start a simulated unit (cid-unit-sim) and a QEMU character device
                         on its pseudo-terminal
    plug NAME [SERIAL] [port=P]   plug an emulated FTDI adapter (usb-serial) in, its far end
                         that unit; its USB serial number SERIAL (default CID and the name; "-"
                         for an empty one), in socket P of the xHCI controller (1 to 4; by
                         default QEMU takes a free one)
    unplug NAME          pull it out (QEMU monitor: device_del)
    unplug-after NAME K  pull it out once the unit has seen its K-th command burst (counted
                         from the last "reset NAME"), while the program waits for replies
    arm NAME K REQUEST[;REQUEST...]   the same for any requests (plug, unplug, ev): done in
                         order once the unit NAME has seen its K-th burst
    disarm NAME          forget what is armed on the unit; "ok N": N requests had not been done
    await NAME K SECONDS answers once the unit has seen its K-th burst, or "err" after SECONDS
    reset NAME           forget the bursts seen so far
    line NAME            the line settings on the host's end now ("9600/8N1/none")
    bursts NAME          the bursts the unit saw since then: "1x200@57600/8N1/none ..." with
                         the line settings read on the host's end of the line (tcgetattr)
    commands NAME        the same bursts without the line settings: "1x200 Jx200"
    received NAME        how many bytes the unit has received since it started
    uart NAME            the unit becomes the far end of the guest's third UART (ttyS2) instead
                         of an adapter's
    plugged              how many adapters are plugged in now
    drop NAME            unplug, remove the character device, end the unit
    fuzz-count           how many plug-event sequences the fuzzer runs
    fuzz-plan I          sequence I: its seed and steps (see Fuzz)
    ev MOMENT ACTION X [SOCKET]   a step of the sequence under way: plug, unplug or replug the
                         fuzzer's adapter X (its own unit, serial number and socket)
    fuzz-check I         every adapter but the one port 1 opened received nothing
    pass NAME / fail NAME TEXT / skip NAME   a check's result
    done                 every check has run

Prints each result as it comes and a summary; the exit status is 0 only when every check
passed, none was missing, and the machine ended on its own in time.
"""

import argparse
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import termios
import time

import fuzz

BAUDS = {getattr(termios, "B%d" % b): b for b in
         (1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200) if hasattr(termios, "B%d" % b)}
BURST = re.compile(r"command '(.)' x(\d+)")
RECEIVED = re.compile(r"  <- +(\d+) bytes")


def line_settings(path):
    """The line settings of the terminal at path, as the far end of the adapter sees them."""
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        iflag, _, cflag, _, _, ospeed, _ = termios.tcgetattr(fd)
    finally:
        os.close(fd)
    bits = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[cflag & termios.CSIZE]
    parity = "N" if not cflag & termios.PARENB else ("O" if cflag & termios.PARODD else "E")
    stop = 2 if cflag & termios.CSTOPB else 1
    flow = []
    if cflag & termios.CRTSCTS:
        flow.append("rtscts")
    if iflag & (termios.IXON | termios.IXOFF):
        flow.append("xonxoff")
    return "%s/%d%s%d/%s" % (BAUDS.get(ospeed, ospeed), bits, parity, stop,
                             "+".join(flow) or "none")


def kvm_usable():
    """/dev/kvm can be opened and the processor offers virtualisation (some sandboxes have
    the device without it, and a guest there never starts)."""
    if not os.access("/dev/kvm", os.R_OK | os.W_OK):
        return False
    with open("/proc/cpuinfo") as f:
        flags = f.read()
    return re.search(r"^flags\s*:.*\b(vmx|svm)\b", flags, re.M) is not None


class Monitor:
    """QEMU's human monitor on a Unix socket."""

    def __init__(self, path, deadline):
        self.sock = connect(path, deadline)
        self.sock.settimeout(30)
        self.read_prompt()

    def read_prompt(self):
        text = b""
        while not text.endswith(b"(qemu) "):
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the QEMU monitor went away")
            text += chunk
        return text.decode(errors="replace")

    def command(self, line):
        self.sock.sendall(line.encode() + b"\n")
        out = self.read_prompt()
        # The monitor echoes the command (with terminal escapes); what follows is the answer.
        answer = out.split("\r\n", 1)[1] if "\r\n" in out else ""
        return answer.replace("(qemu) ", "").strip()


def connect(path, deadline):
    while True:
        try:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Unit:
    """A simulated unit (cid-unit-sim) on a pseudo-terminal, and the adapter in front of it."""

    made = 0

    def __init__(self, sim, folder, name, scenario, log):
        self.name = name
        Unit.made += 1
        self.serial = Unit.made  # QEMU's ids, never used twice (removals finish later)
        self.link = os.path.join(folder, "%s-%d" % (name, self.serial))
        self.log = log
        self.proc = subprocess.Popen([sim, "--link", self.link, "--scenario", scenario],
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.pending = b""
        self.bursts = []  # (command, count, line settings) since the last reset
        self.received = 0  # bytes received since the unit started
        self.plugged = False
        self.socket = ""  # the socket it is plugged into, when given
        self.plugs = 0
        self.unplug_after = 0  # unplug when this many bursts are seen (0: not armed)
        self.armed = []  # (bursts, [request, ...]): done once this many bursts are seen
        self.on_uart = False
        deadline = time.monotonic() + 10
        while not os.path.islink(self.link):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("cid-unit-sim did not start: %s" % self.read_all())
            time.sleep(0.02)
        self.device = os.path.realpath(self.link)

    def fileno(self):
        return self.proc.stdout.fileno()

    def read_all(self):
        try:
            return (self.proc.stdout.read() or b"").decode(errors="replace")
        except OSError:
            return ""

    def pump(self):
        """Reads the unit's log; the bursts it names, with the line settings right then."""
        try:
            chunk = self.proc.stdout.read()
        except OSError:
            chunk = None
        if not chunk:
            return
        self.pending += chunk
        *lines, self.pending = self.pending.split(b"\n")
        for raw in lines:
            text = raw.decode(errors="replace")
            self.log.write("[%s] %s\n" % (self.name, text))
            match = RECEIVED.search(text)
            if match:
                self.received += int(match.group(1))
            match = BURST.search(text)
            if not match:
                continue
            command, count = match.group(1), int(match.group(2))
            if self.bursts and self.bursts[-1][0] == command:
                # One burst the unit saw as two: a pause on a busy machine longer than the
                # unit's gap between bursts. The program never sends the same code twice in a
                # row in two bursts.
                last = self.bursts[-1]
                self.bursts[-1] = (command, last[1] + count, last[2])
            else:
                self.bursts.append((command, count, line_settings(self.device)))

    def commands(self):
        return " ".join("%sx%d" % b[:2] for b in self.bursts)

    def end(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Lane:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.units = {}
        self.results = []
        self.done = False
        self.log = open(os.path.join(folder, "units.log"), "w")
        self.qemu = None
        self.monitor = None
        self.waiting = None  # a pending "await": (unit, bursts, deadline)
        self.since = time.monotonic()  # when the last check ended
        self.fuzz = fuzz.Fuzz(args.fuzz_seed, args.fuzz_sequences)

    def boot(self):
        """Boots with KVM when it can be used, else with TCG; True once the checks have begun."""
        if kvm_usable() and not self.args.tcg:
            if self.start(True, 30):
                return True
            print("usb-vm: no start under KVM within 30 s; TCG instead", flush=True)
            self.stop()
        if not self.start(False, 180):
            print("usb-vm: the virtual machine did not start within 180 s", flush=True)
            return False
        return True

    def start(self, kvm, seconds):
        console = os.path.join(self.folder, "console.log")
        command = [
            "qemu-system-x86_64", "-M", "q35", "-m", "1024", "-smp", "2" if kvm else "1",
            "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
            "-kernel", self.args.kernel, "-initrd", self.args.initrd,
            "-append", "console=ttyS0 quiet panic=-1%s%s"
            % (" cid.waits=%s" % self.args.waits if self.args.waits else "",
               " cid.only=%s" % self.args.only if self.args.only else ""),
            "-chardev", "file,id=console,path=%s" % console, "-serial", "chardev:console",
            "-chardev", "socket,id=ctl,path=%s,server=on,wait=off" % self.path("ctl"),
            "-serial", "chardev:ctl",
            "-monitor", "unix:%s,server=on,wait=off" % self.path("monitor"),
            # The guest's ttyS2, the far end of the relay from a USB gadget's serial port
            # (a unit takes it with "uart").
            "-chardev", "null,id=uart2", "-serial", "chardev:uart2",
            "-device", "qemu-xhci,id=x",
        ]
        command += ["-enable-kvm", "-cpu", "host"] if kvm else ["-accel", "tcg"]
        print("usb-vm: booting (%s)" % ("KVM" if kvm else "TCG, no usable /dev/kvm"),
              flush=True)
        self.qemu = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                     stdout=open(self.path("qemu.log"), "w"),
                                     stderr=subprocess.STDOUT,
                                     # A process group of its own, not a session: a session
                                     # leader would take the units' terminals as its
                                     # controlling terminal, and end on their hang-up.
                                     preexec_fn=os.setpgrp)
        deadline = time.monotonic() + 30
        self.monitor = Monitor(self.path("monitor"), deadline)
        self.ctl = connect(self.path("ctl"), deadline)
        # The checks say "hello" first (whatever the line carried before that is skipped).
        deadline = time.monotonic() + seconds
        heard = b""
        while not heard.endswith(b"hello\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self.qemu.poll() is not None:
                return False
            ready, _, _ = select.select([self.ctl], [], [], min(left, 0.5))
            if ready:
                chunk = self.ctl.recv(4096)
                if not chunk:
                    return False
                heard = (heard + chunk)[-64:]
        self.ctl.sendall(b"ok\n")
        self.since = time.monotonic()
        return True

    def stop(self):
        if self.qemu and self.qemu.poll() is None:
            os.killpg(self.qemu.pid, signal.SIGKILL)
            self.qemu.wait()
        for sock in (self.monitor and self.monitor.sock, getattr(self, "ctl", None)):
            if sock:
                sock.close()
        self.monitor = None

    def path(self, name):
        return os.path.join(self.folder, name)

    def unplug(self, unit):
        if unit.plugged:
            self.monitor.command("device_del dev-%d-%d" % (unit.serial, unit.plugs))
            unit.plugged = False
        unit.unplug_after = 0

    def plug(self, unit, serial, socket_=""):
        """Plugs the unit's adapter in with that USB serial number ("" for none), in that socket
        of the xHCI controller ("" for any free one)."""
        if unit.plugged:
            return "err %s is plugged in already" % unit.name
        unit.plugs += 1
        # Refused while the adapter's last removal is still under way (its character device
        # and socket are taken until then).
        for _ in range(50):
            answer = self.monitor.command(
                "device_add usb-serial,id=dev-%d-%d,chardev=chr-%d,bus=x.0,serial=%s%s"
                % (unit.serial, unit.plugs, unit.serial, serial,
                   ",port=%s" % socket_ if socket_ else ""))
            if "in use" not in answer:
                break
            time.sleep(0.1)
        unit.plugged = not answer
        unit.socket = socket_
        return "err " + answer if answer else "ok"

    def handle(self, request):
        words = request.split(" ", 2)
        verb, name = words[0], words[1] if len(words) > 1 else ""
        rest = words[2] if len(words) > 2 else ""
        unit = self.units.get(name)
        if verb == "unit":
            self.units[name] = Unit(self.args.sim, self.folder, name, rest or "all", self.log)
            unit = self.units[name]
            answer = self.monitor.command("chardev-add serial,id=chr-%d,path=%s"
                                          % (unit.serial, unit.device))
            return "err " + answer if answer else "ok"
        if verb in ("pass", "fail", "skip"):
            self.result(verb, name, rest)
            return "ok"
        if verb == "done":
            self.done = True
            return "ok"
        if verb == "plugged":
            return "ok %d" % sum(1 for u in self.units.values() if u.plugged)
        if verb.startswith("fuzz-") or verb == "ev":
            return self.fuzz.handle(self, verb, name, rest)
        if unit is None:
            return "err no unit named %r" % name
        if verb == "plug":
            # The same serial number every time, as a real adapter has.
            serial, socket_ = "CID" + name.upper(), ""
            for word in rest.split():
                if word.startswith("port="):
                    socket_ = word[5:]
                else:
                    serial = "" if word == "-" else word
            return self.plug(unit, serial, socket_)
        if verb == "unplug":
            self.unplug(unit)
            return "ok"
        if verb == "unplug-after":
            unit.unplug_after = int(rest)
            self.check_armed(unit)
            return "ok"
        if verb == "arm":
            count, _, requests = rest.partition(" ")
            unit.armed.append((int(count), [r.strip() for r in requests.split(";") if r.strip()]))
            return self.check_armed(unit)
        if verb == "disarm":
            left = sum(len(requests) for _, requests in unit.armed)
            unit.armed = []
            return "ok %d" % left
        if verb == "await":
            count, seconds = rest.split()
            self.waiting = (unit, int(count), time.monotonic() + float(seconds))
            return self.check_waiting()
        if verb == "reset":
            unit.pump()
            unit.bursts = []
            return "ok"
        if verb == "line":
            return "ok " + line_settings(unit.device)
        if verb == "bursts":
            unit.pump()
            return "ok " + " ".join("%sx%d@%s" % b for b in unit.bursts)
        if verb == "commands":
            unit.pump()
            return "ok " + unit.commands()
        if verb == "received":
            unit.pump()
            return "ok %d" % unit.received
        if verb == "uart":
            # The guest's third UART takes the unit's terminal; the adapter's character
            # device, never plugged, goes first so that one reader alone has the terminal.
            answer = self.monitor.command("chardev-remove chr-%d" % unit.serial)
            if not answer:
                answer = self.monitor.command("chardev-change uart2 serial,path=%s"
                                              % unit.device)
            unit.on_uart = not answer
            return "err " + answer if answer else "ok"
        if verb == "drop":
            self.drop(unit)
            return "ok"
        return "err unknown request %r" % request

    def drop(self, unit):
        unit.pump()
        if unit.on_uart:
            self.monitor.command("chardev-change uart2 null")
        else:
            self.unplug(unit)
            # Refused while the adapter's removal is still under way.
            for _ in range(50):
                if not self.monitor.command("chardev-remove chr-%d" % unit.serial):
                    break
                time.sleep(0.1)
        unit.end()
        del self.units[unit.name]

    def result(self, verb, name, text):
        now = time.monotonic()
        self.results.append((verb, name, text))
        word = {"pass": "PASS", "fail": "FAIL", "skip": "SKIP"}[verb]
        took = "" if verb == "skip" else " (%.0f s)" % (now - self.since)
        print("usb-vm: %s %s%s%s" % (word, name, took, (": " + text) if text else ""),
              flush=True)
        self.since = now
        if verb == "fail" and re.fullmatch(r"fuzz-\d+", name):
            index = int(name[5:]) - 1
            print("usb-vm: %s played: %s\nusb-vm: again: CID_USB_FUZZ_SEED=%d "
                  "CID_USB_FUZZ_SEQUENCES=%d CID_USB_VM_ONLY=%s scripts/test-usb-vm.sh"
                  % (name, self.fuzz.plans[index], self.fuzz.seed, self.fuzz.count, name),
                  flush=True)

    def check_waiting(self):
        """The answer to a pending "await" once it has one; None while it waits."""
        unit, count, deadline = self.waiting
        if len(unit.bursts) >= count:
            self.waiting = None
            return "ok"
        if time.monotonic() > deadline or unit.name not in self.units:
            self.waiting = None
            return "err %s saw %d bursts, not %d" % (unit.name, len(unit.bursts), count)
        return None

    def check_armed(self, unit):
        """Does what is armed on the unit once it has seen enough bursts; "ok", or the first
        error of a request done."""
        if unit.unplug_after and len(unit.bursts) >= unit.unplug_after:
            self.unplug(unit)
        answer = "ok"
        while unit.armed and len(unit.bursts) >= unit.armed[0][0]:
            for request in unit.armed.pop(0)[1]:
                done = self.handle(request)
                self.log.write("[host] after %d bursts of %s: %s: %s\n"
                               % (len(unit.bursts), unit.name, request, done))
                if not done.startswith("ok") and answer == "ok":
                    answer = done
        return answer

    def serve(self):
        deadline = time.monotonic() + self.args.timeout
        pending = b""
        while not self.done:
            left = deadline - time.monotonic()
            if left <= 0:
                print("usb-vm: the checks did not end within %d s" % self.args.timeout,
                      flush=True)
                return False
            if self.qemu.poll() is not None:
                print("usb-vm: the virtual machine ended before the checks did", flush=True)
                return False
            units = list(self.units.values())
            ready, _, _ = select.select([self.ctl] + units, [], [], min(left, 0.1))
            for unit in units:
                if unit in ready and unit.name in self.units:
                    unit.pump()
                    self.check_armed(unit)
            if self.waiting:
                answer = self.check_waiting()
                if answer:
                    self.ctl.sendall(answer.encode() + b"\n")
            if self.ctl in ready:
                chunk = self.ctl.recv(4096)
                if not chunk:
                    print("usb-vm: the control line closed", flush=True)
                    return False
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    request = line.decode(errors="replace").strip()
                    if not request:
                        continue
                    try:
                        answer = self.handle(request)
                    except (OSError, RuntimeError, ValueError, KeyError) as error:
                        answer = "err %s" % error
                    if answer is not None:  # else it comes once its wait is over
                        self.ctl.sendall(answer.encode() + b"\n")
        return True

    def shut_down(self):
        for unit in self.units.values():
            unit.end()
        if self.qemu and self.qemu.poll() is None:
            try:
                self.qemu.wait(20)  # the guest powers off once done
            except subprocess.TimeoutExpired:
                os.killpg(self.qemu.pid, signal.SIGKILL)
                self.qemu.wait()
        self.log.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initrd", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--timeout", type=int, default=900)
    parser.add_argument("--waits", default="",
                        help="the program's waits in the machine, \"protocol,baud,retry\" in ms "
                        "(default: the program's own; a check may choose its own)")
    parser.add_argument("--tcg", action="store_true")
    parser.add_argument("--expect", type=int, default=0,
                        help="how many checks must report, besides the fuzzer's sequences")
    parser.add_argument("--only", default="",
                        help="the checks to run: names or patterns, with commas between them")
    parser.add_argument("--fuzz-seed", type=int, default=1)
    parser.add_argument("--fuzz-sequences", type=int, default=6)
    args = parser.parse_args()
    if re.search(r"[^A-Za-z0-9_*?\[\],.-]", args.only):
        parser.error("--only: names and patterns (letters, digits, - _ . * ? [ ]) and commas")

    # Ended from outside (a CI time limit, Ctrl+C): the virtual machine and the units go too.
    def leave(signum, _frame):
        raise SystemExit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, leave)

    lane = Lane(args, args.folder)
    started = time.monotonic()
    ok = False
    try:
        ok = lane.boot() and lane.serve()
    except (OSError, RuntimeError) as error:
        print("usb-vm: %s" % error, flush=True)
    finally:
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(signum, signal.SIG_IGN)
        if lane.qemu and lane.qemu.poll() is None and not lane.done:
            os.killpg(lane.qemu.pid, signal.SIGKILL)
        lane.shut_down()

    passed = sum(1 for r in lane.results if r[0] == "pass")
    skipped = sum(1 for r in lane.results if r[0] == "skip")
    failed = len(lane.results) - passed - skipped
    missing = max(0, args.expect + args.fuzz_sequences - len(lane.results))
    if failed or missing or not ok:
        for name in ("console.log", "units.log", "qemu.log"):
            path = lane.path(name)
            if os.path.exists(path):
                print("---- %s (last 80 lines)" % name)
                with open(path, errors="replace") as f:
                    sys.stdout.writelines(f.readlines()[-80:])
    print("usb-vm: %d passed, %d failed%s%s, %.0f s in the virtual machine"
          % (passed, failed, ", %d skipped" % skipped if skipped else "",
             ", %d did not run" % missing if missing else "",
             time.monotonic() - started), flush=True)
    return 0 if ok and not failed and not missing else 1


if __name__ == "__main__":
    sys.exit(main())
