<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa">
<context>
    <name>SerialError</name>
    <message>
        <source>&quot;%1&quot; is not a port number: ports run from 1 to 255.</source>
        <translation>«⁦%1⁩» شماره پورت نيست؛ شماره پورت از 1 تا 255 است.</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>the system&apos;s reason: no device</comment>
        <translation>دستگاهي روي اين پورت پيدا نشد (⁦%1⁩).</translation>
    </message>
    <message>
        <source>No device was found on this port.</source>
        <translation>دستگاهي روي اين پورت پيدا نشد.</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>the system&apos;s reason: not allowed</comment>
        <translation>اين کاربر اجازه باز کردن پورت را ندارد (⁦%1⁩).</translation>
    </message>
    <message>
        <source>This user may not open the port.</source>
        <translation>اين کاربر اجازه باز کردن پورت را ندارد.</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>the system&apos;s reason: busy</comment>
        <translation>برنامه ديگري پورت را در اختيار دارد (⁦%1⁩).</translation>
    </message>
    <message>
        <source>Another program holds the port.</source>
        <translation>برنامه ديگري پورت را در اختيار دارد.</translation>
    </message>
    <message>
        <source>The unit went away (%1).</source>
        <translation>ارتباط با دستگاه قطع شد (⁦%1⁩).</translation>
    </message>
    <message>
        <source>The unit went away.</source>
        <translation>ارتباط با دستگاه قطع شد.</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>the system&apos;s reason: anything else</comment>
        <translation>پورت باز نشد (⁦%1⁩).</translation>
    </message>
    <message>
        <source>The port did not open.</source>
        <translation>پورت باز نشد.</translation>
    </message>
    <message>
        <source>Check that the unit is plugged in and that the port number is right (cid-setup --list-ports; see --port-pattern).</source>
        <translation>اتصال دستگاه و شماره پورت را بررسي کنيد (گزينه ⁦--port-pattern⁩ را هم ببينيد)؛ پورت هاي موجود و شماره آنها: ⁦cid-setup --list-ports⁩</translation>
    </message>
    <message>
        <source>This user may not open the device: add the user to the group that owns it (sudo usermod -aG %1 $USER) and log in again.</source>
        <extracomment>%1: the group that may open the device</extracomment>
        <translation>کاربر را به گروه %1 اضافه کنيد و دوباره وارد شويد: ⁦sudo usermod -aG %1 $USER⁩</translation>
    </message>
    <message>
        <source>Another program holds the port: close it and try again.</source>
        <translation>آن برنامه را ببنديد و دوباره سعي کنيد.</translation>
    </message>
    <message>
        <source>Check the cable and plug the unit in again.</source>
        <translation>کابل را بررسي و دستگاه را دوباره وصل کنيد.</translation>
    </message>
    <message>
        <source>present: no serial port</source>
        <translation>هيچ پورت سريالي پيدا نشد.</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>a port present</comment>
        <translation>⁦%1⁩</translation>
    </message>
    <message>
        <source>%1, serial %2</source>
        <translation>⁦%1⁩، سريال ⁦%2⁩</translation>
    </message>
    <message>
        <source>; </source>
        <comment>between two ports</comment>
        <translation>؛ </translation>
    </message>
    <message>
        <source>present: %1</source>
        <translation>پورت هاي موجود: %1</translation>
    </message>
    <message>
        <source>%1</source>
        <comment>the device</comment>
        <translation>دستگاه: ⁦%1⁩</translation>
    </message>
    <message>
        <source>USB adapter</source>
        <translation>مبدل USB</translation>
    </message>
    <message>
        <source>%1 in USB socket %2</source>
        <translation>⁦%1⁩ در سوکت USB ⁦%2⁩</translation>
    </message>
    <message>
        <source>The adapter this port number opened is not plugged in: %1.</source>
        <translation>مبدلي که اين شماره پورت باز کرده بود وصل نيست: %1.</translation>
    </message>
    <message>
        <source>The device this port number opened cannot be told from another (its USB ids cannot be read), so it is not opened again.</source>
        <translation>دستگاهي که اين شماره پورت باز کرده بود از دستگاه هاي ديگر قابل تشخيص نيست (شناسه هاي USB آن خوانده نمي شود)، پس دوباره باز نمي شود.</translation>
    </message>
    <message>
        <source>Plug that adapter in again, then retry; no other device is opened in its place.</source>
        <translation>همان مبدل را دوباره وصل کنيد و مجدد سعي کنيد؛ دستگاه ديگري به جاي آن باز نمي شود.</translation>
    </message>
    <message>
        <source>Plug that adapter into the same USB socket again, then retry; no other device is opened in its place.</source>
        <translation>همان مبدل را دوباره به همان سوکت USB وصل کنيد و مجدد سعي کنيد؛ دستگاه ديگري به جاي آن باز نمي شود.</translation>
    </message>
    <message>
        <source>Start the program again to open the device anew.</source>
        <translation>براي باز کردن دوباره دستگاه، برنامه را دوباره اجرا کنيد.</translation>
    </message>
    <message>
        <source>present:</source>
        <comment>heading of the ports present, one a line below it</comment>
        <translation>پورت هاي موجود:</translation>
    </message>
    <message>
        <source>looked for: %1</source>
        <translation>دستگاه هاي جستجو شده: ⁦%1⁩</translation>
    </message>
</context>
</TS>
