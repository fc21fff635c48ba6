// How a look at the ports present grows with the terminals: a fake sysfs of N terminals (each
// the usb-serial port of a USB adapter in a socket of its own, laid out as the kernel lays it
// out, with its link in a fake /dev/serial/by-id as udev makes it) run through describedPorts,
// the step that describes the system's list; and that list numbered as an error that lists the
// ports and --list-ports number it (numberPorts, under the rule). Prints, for each N, the time
// of one look and one numbering, and each divided by N: linear growth keeps those flat.
// Usage: bench_port_lookup [N...]   (default: 50 500 5000)
#include "serial/PortResolver.h"
#include "serial/PresentPorts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text + '\n') > 0;
}

// N adapters under one root hub: the USB device 1-K with its ids and names, its interface
// 1-K:1.0, the usb-serial port ttyUSBi in it with the terminal's folder, the class link to the
// terminal, the device node and its by-id link.
bool makeTerminals(const QDir &root, int count, QList<cid::ListedPort> &listed)
{
    const QString bus = QStringLiteral("devices/pci0000:00/0000:00:14.0/usb1");
    bool ok = root.mkpath(QStringLiteral("class/tty")) && root.mkpath(QStringLiteral("dev")) &&
              root.mkpath(QStringLiteral("dev/serial/by-id"));
    for (int i = 0; ok && i < count; ++i) {
        const QString name = QStringLiteral("ttyUSB%1").arg(i);
        const QString device = bus + QStringLiteral("/1-%1").arg(i + 1);
        const QString port = device + QStringLiteral("/1-%1:1.0/").arg(i + 1) + name;
        const QString terminal = port + QStringLiteral("/tty/") + name;
        const QString serial = QStringLiteral("A%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString node = root.filePath(QStringLiteral("dev/") + name);
        ok =
            root.mkpath(terminal) &&
            write(root.filePath(device + QStringLiteral("/idVendor")), "0403") &&
            write(root.filePath(device + QStringLiteral("/idProduct")), "6001") &&
            write(root.filePath(device + QStringLiteral("/manufacturer")), "FTDI") &&
            write(root.filePath(device + QStringLiteral("/product")), "FT232R USB UART") &&
            write(root.filePath(device + QStringLiteral("/serial")), serial.toLatin1()) &&
            write(root.filePath(device + QStringLiteral("/1-%1:1.0/bInterfaceNumber").arg(i + 1)),
                  "00") &&
            write(root.filePath(port + QStringLiteral("/port_number")), "0") &&
            QFile::link(root.filePath(port), root.filePath(terminal + QStringLiteral("/device"))) &&
            QFile::link(root.filePath(terminal),
                        root.filePath(QStringLiteral("class/tty/") + name)) &&
            write(node, {}) &&
            QFile::link(node, root.filePath(QStringLiteral("dev/serial/by-id/usb-FTDI_FT232R_USB_"
                                                           "UART_%1-if00-port0")
                                                .arg(serial)));
        listed << cid::ListedPort{node, {}, {}, {}};
    }
    return ok;
}

// Milliseconds one call of the work takes: the median of repeated calls, as many as fit in
// about a second (at least three, and one where a single call takes longer).
double timeOf(const std::function<void()> &work)
{
    std::vector<double> times;
    QElapsedTimer total;
    total.start();
    while (times.size() < 3 || (total.elapsed() < 1000 && times.size() < 50)) {
        QElapsedTimer one;
        one.start();
        work();
        times.push_back(double(one.nsecsElapsed()) / 1e6);
        if (times.size() == 1 && times.front() > 5000)
            break;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {50, 500, 5000};
    std::printf("%10s %12s %16s %14s %16s\n", "terminals", "look (ms)", "per terminal (us)",
                "numbering (ms)", "per terminal (us)");
    for (const int count : counts) {
        QTemporaryDir folder;
        const QDir root(folder.path());
        QList<cid::ListedPort> listed;
        if (count < 1 || !makeTerminals(root, count, listed)) {
            std::fprintf(stderr, "bench_port_lookup: cannot make %d terminals in %s\n", count,
                         qPrintable(folder.path()));
            return 1;
        }
        const QString ttyClass = root.filePath(QStringLiteral("class/tty"));
        const QString byId = root.filePath(QStringLiteral("dev/serial/by-id"));
        QList<cid::PresentPort> present;
        const double look = timeOf([&] { present = cid::describedPorts(listed, ttyClass, byId); });
        if (present.size() != count || present.back().stableName.isEmpty() ||
            present.back().identity.kind != cid::DeviceIdentity::Kind::Usb) {
            std::fprintf(stderr, "bench_port_lookup: the terminals were not described\n");
            return 1;
        }
        const double numbering = timeOf([&] { cid::numberPorts(present, {}); });
        std::printf("%10d %12.2f %16.1f %14.2f %16.1f\n", count, look, look * 1e3 / count,
                    numbering, numbering * 1e3 / count);
    }
    return 0;
}
