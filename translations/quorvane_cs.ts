<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs_CZ">
<context>
    <name>CommandHistory</name>
    <message>
        <source>There is no command to undo.</source>
        <translation>Není žádný příkaz, který by šel vrátit.</translation>
    </message>
    <message>
        <source>Put back the files of the last command as they were before it?</source>
        <translation>Vrátit soubory posledního příkazu do stavu před ním?</translation>
    </message>
</context>
<context>
    <name>TInfoForm</name>
    <message>
        <source>Quorvane - About</source>
        <translation>Quorvane - O programu</translation>
    </message>
    <message>
        <source>Keep a copy of your map files before changing them.</source>
        <translation>Než soubory map změníte, uschovejte si jejich kopii.</translation>
    </message>
    <message>
        <source>Program version : </source>
        <translation>Verze programu : </translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>TMapExtendForm</name>
    <message>
        <source>Quorvane - Enlarge map</source>
        <translation>Quorvane - Zvětšení mapy</translation>
    </message>
    <message>
        <source>Map to enlarge :</source>
        <translation>Mapa ke zvětšení :</translation>
    </message>
    <message>
        <source>Only the map is enlarged; its statics stay as they are.</source>
        <translation>Zvětší se jen mapa; její statika zůstane, jak je.</translation>
    </message>
    <message>
        <source> Source map information : </source>
        <translation> Informace o zdrojové mapě : </translation>
    </message>
    <message>
        <source>Create map in &amp;memory</source>
        <translation>Vytvořit mapu v &amp;paměti</translation>
    </message>
    <message>
        <source>&amp;Enlarge to Mondain&apos;s Legacy</source>
        <translation>&amp;Zvětšit na Mondain&apos;s Legacy</translation>
    </message>
</context>
<context>
    <name>TNovaMapaForm</name>
    <message>
        <source>Quorvane - Empty map/Statics</source>
        <translation>Quorvane - Prázdná mapa/statika</translation>
    </message>
    <message>
        <source>Select map size :</source>
        <translation>Velikost mapy :</translation>
    </message>
    <message>
        <source>Altitude (Z) :</source>
        <translation>Výška (Z) :</translation>
    </message>
    <message>
        <source>Tile ID :</source>
        <translation>ID dlaždice :</translation>
    </message>
    <message>
        <source>&amp;Map</source>
        <translation>&amp;Mapa</translation>
    </message>
    <message>
        <source>&amp;Statics</source>
        <translation>&amp;Statika</translation>
    </message>
    <message>
        <source>Create &amp;in memory</source>
        <translation>Vytvořit v &amp;paměti</translation>
    </message>
    <message>
        <source>&amp;Create</source>
        <translation>&amp;Vytvořit</translation>
    </message>
    <message>
        <source>Information :</source>
        <translation>Informace :</translation>
    </message>
</context>
<context>
    <name>TPomocForm</name>
    <message>
        <source>Quorvane - Help</source>
        <translation>Quorvane - Nápověda</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>TPrubehForm</name>
    <message>
        <source>Quorvane - Progress ...</source>
        <translation>Quorvane - Průběh ...</translation>
    </message>
    <message>
        <source>Informace:</source>
        <translation>Informace:</translation>
    </message>
    <message>
        <source>Skipped IDs:</source>
        <translation>Přeskočená ID:</translation>
    </message>
</context>
<context>
    <name>TQuorvaneForm</name>
    <message>
        <source>&amp;Paths to source files :</source>
        <translation>&amp;Cesty ke zdrojovým souborům :</translation>
    </message>
    <message>
        <source>Paths to desti&amp;nation files : </source>
        <translation>Cesty k cí&amp;lovým souborům : </translation>
    </message>
    <message>
        <source>Path to file MAPx.MUL</source>
        <translation>Cesta k souboru MAPx.MUL</translation>
    </message>
    <message>
        <source>Path to file STAIDXx.MUL</source>
        <translation>Cesta k souboru STAIDXx.MUL</translation>
    </message>
    <message>
        <source>Path to file STATICSx.MUL</source>
        <translation>Cesta k souboru STATICSx.MUL</translation>
    </message>
    <message>
        <source>Source custom map Y size (must be divisible by 8) :</source>
        <translation>Vlastní výška Y zdrojové mapy (musí být dělitelná 8) :</translation>
    </message>
    <message>
        <source>Destination custom map Y size (must be divisible by 8) :</source>
        <translation>Vlastní výška Y cílové mapy (musí být dělitelná 8) :</translation>
    </message>
    <message>
        <source> Source map info : </source>
        <translation> Zdrojová mapa : </translation>
    </message>
    <message>
        <source> Destination map info : </source>
        <translation> Cílová mapa : </translation>
    </message>
    <message>
        <source>Altitude Z1:</source>
        <translation>Výška Z1:</translation>
    </message>
    <message>
        <source> Copy mode : </source>
        <translation> Způsob kopírování : </translation>
    </message>
    <message>
        <source>&amp;Don&apos;t change any altitude</source>
        <translation>N&amp;eměnit výšku</translation>
    </message>
    <message>
        <source>Set fi&amp;xed altitude</source>
        <translation>Nastavit pevn&amp;ou výšku</translation>
    </message>
    <message>
        <source>&amp;Add/Subtract to original altitude</source>
        <translation>Při&amp;číst/odečíst k původní výšce</translation>
    </message>
    <message>
        <source>Skip &amp;IDs  (only Map):</source>
        <translation>Přeskočit &amp;ID (jen mapa):</translation>
    </message>
    <message>
        <source>Copy &amp;map</source>
        <translation>Kopírovat &amp;mapu</translation>
    </message>
    <message>
        <source>Copy &amp;statics:</source>
        <translation>Kopírovat s&amp;tatiku:</translation>
    </message>
    <message>
        <source>Each 8x8 block whole, with every static on it: X1, Y1, X and Y must be multiples of 8</source>
        <translation>Každý blok 8x8 celý, se vší statikou na něm: X1, Y1, X a Y musí být násobky 8</translation>
    </message>
    <message>
        <source>&amp;whole 8x8 blocks</source>
        <translation>po celých &amp;blocích 8x8</translation>
    </message>
    <message>
        <source>Each static to its own cell: any region, anywhere</source>
        <translation>Každá statika na své políčko: libovolná oblast, kamkoli</translation>
    </message>
    <message>
        <source>cell &amp;by cell</source>
        <translation>po &amp;políčkách</translation>
    </message>
    <message>
        <source>Cell by cell: the statics already in the region stay, and the copied ones are added to them</source>
        <translation>Po políčkách: statika, která už v oblasti je, zůstane a zkopírovaná se k ní přidá</translation>
    </message>
    <message>
        <source>&amp;Keep the destination&apos;s statics in the region</source>
        <translation>Ponechat statik&amp;u cíle v oblasti</translation>
    </message>
    <message>
        <source>Cell by cell: a copied static rises or sinks as much as the land under it</source>
        <translation>Po políčkách: zkopírovaná statika stoupne nebo klesne o tolik co terén pod ní</translation>
    </message>
    <message>
        <source>Statics f&amp;ollow the land&apos;s altitude</source>
        <translation>Statika sle&amp;duje výšku terénu</translation>
    </message>
    <message>
        <source>&amp;Load files into memory </source>
        <translation>Načíst soubo&amp;ry do paměti </translation>
    </message>
    <message>
        <source>&amp;COPY</source>
        <translation>&amp;KOPÍROVAT</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Soubor</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>Úpr&amp;avy</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Nástroje</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Nápo&amp;věda</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Konec</translation>
    </message>
    <message>
        <source>&amp;Undo last command</source>
        <translation>&amp;Vrátit poslední příkaz</translation>
    </message>
    <message>
        <source>&amp;Keep a backup of each file a command changes</source>
        <translation>&amp;Zálohovat každý soubor, který příkaz změní</translation>
    </message>
    <message>
        <source>&amp;Create empty map/statics</source>
        <translation>Vytvořit &amp;prázdnou mapu/statiku</translation>
    </message>
    <message>
        <source>&amp;Enlarge map to Mondain&apos;s Legacy</source>
        <translation>Z&amp;většit mapu na Mondain&apos;s Legacy</translation>
    </message>
    <message>
        <source>Ve&amp;rify files…</source>
        <translation>&amp;Ověřit soubory…</translation>
    </message>
    <message>
        <source>Com&amp;pact statics…</source>
        <translation>Z&amp;hutnit statiku…</translation>
    </message>
    <message>
        <source>&amp;About Quorvane</source>
        <translation>&amp;O programu Quorvane</translation>
    </message>
    <message>
        <source>Changelog (&amp;english)</source>
        <translation>Seznam změn (&amp;anglicky)</translation>
    </message>
    <message>
        <source>Changelog (česk&amp;y)</source>
        <translation>Seznam změn (&amp;česky)</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::EngineTexts</name>
    <message>
        <source>Some coordinates are wrong!</source>
        <translation>Některé souřadnice jsou chybné!</translation>
    </message>
    <message>
        <source>You must select Copy mode!</source>
        <translation>Musíte vybrat způsob kopírování!</translation>
    </message>
    <message>
        <source>Z altitude must be between -128 and 127!</source>
        <translation>Výška Z musí být mezi -128 a 127!</translation>
    </message>
    <message>
        <source>Add/Subtract to original altitude cannot be used when map and statics are copied together!</source>
        <translation>Přičtení/odečtení k původní výšce nelze použít, když se mapa a statika kopírují zároveň!</translation>
    </message>
    <message>
        <source>Cannot copy from unknown source map!</source>
        <translation>Nelze kopírovat z neznámé zdrojové mapy!</translation>
    </message>
    <message>
        <source>Cannot copy from unknown destination map!</source>
        <translation>Nelze kopírovat do neznámé cílové mapy!</translation>
    </message>
    <message>
        <source>X1 and Y1 cannot be bigger than X2 and Y2!</source>
        <translation>X1 a Y1 nemohou být větší než X2 a Y2!</translation>
    </message>
    <message>
        <source>Coordinates X1,Y1,X2,Y2 cannot be 0!</source>
        <translation>Souřadnice X1,Y1,X2,Y2 nemohou být 0!</translation>
    </message>
    <message>
        <source>Statics are copied in whole 8x8 blocks: X1, Y1, X and Y must be multiples of 8.</source>
        <translation>Statika se kopíruje po celých blocích 8x8: X1, Y1, X a Y musí být násobky 8.</translation>
    </message>
    <message>
        <source>Region does not fit into the source map file.</source>
        <translation>Oblast se nevejde do souboru zdrojové mapy.</translation>
    </message>
    <message>
        <source>Region does not fit into the destination map file.</source>
        <translation>Oblast se nevejde do souboru cílové mapy.</translation>
    </message>
    <message>
        <source>Statics need both the static index and the statics file!</source>
        <translation>Statika potřebuje index statiky i soubor statiky!</translation>
    </message>
    <message>
        <source>Source map have Mondain&apos;s Legacy size!</source>
        <translation>Zdrojová mapa už má velikost Mondain&apos;s Legacy!</translation>
    </message>
    <message>
        <source>The map number must be between 0 and 9!</source>
        <translation>Číslo mapy musí být mezi 0 a 9!</translation>
    </message>
    <message>
        <source>Tile ID must be between 0 and 16382!</source>
        <translation>ID dlaždice musí být mezi 0 a 16382!</translation>
    </message>
    <message>
        <source>An empty map cannot be written as a UOP container.</source>
        <translation>Prázdnou mapu nelze zapsat jako kontejner UOP.</translation>
    </message>
    <message>
        <source>Give the altitude picture, the tiles picture or both.</source>
        <translation>Zadejte obrázek výšek, obrázek dlaždic nebo oba.</translation>
    </message>
    <message>
        <source>The place needs both X and Y.</source>
        <translation>Místo potřebuje X i Y.</translation>
    </message>
    <message>
        <source>The height of the map must be at least 8.</source>
        <translation>Výška mapy musí být aspoň 8.</translation>
    </message>
    <message>
        <source>There is no command to undo.</source>
        <translation>Není žádný příkaz, který by šel vrátit.</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Hotovo</translation>
    </message>
    <message>
        <source>Checking the land tile ids</source>
        <translation>Kontrola ID dlaždic terénu</translation>
    </message>
    <message>
        <source>Checking the map file</source>
        <translation>Kontrola souboru mapy</translation>
    </message>
    <message>
        <source>Checking the static index and the statics</source>
        <translation>Kontrola indexu statiky a statiky</translation>
    </message>
    <message>
        <source>Checking the static index</source>
        <translation>Kontrola indexu statiky</translation>
    </message>
    <message>
        <source>Copying map ...</source>
        <translation>Kopírování mapy ...</translation>
    </message>
    <message>
        <source>Loading destination map into memory ...</source>
        <translation>Načítání cílové mapy do paměti ...</translation>
    </message>
    <message>
        <source>Loading destination statics into memory ...</source>
        <translation>Načítání cílové statiky do paměti ...</translation>
    </message>
    <message>
        <source>Loading map ...</source>
        <translation>Načítání mapy ...</translation>
    </message>
    <message>
        <source>Loading source map into memory ...</source>
        <translation>Načítání zdrojové mapy do paměti ...</translation>
    </message>
    <message>
        <source>Loading source statics into memory ...</source>
        <translation>Načítání zdrojové statiky do paměti ...</translation>
    </message>
    <message>
        <source>Map in progress ...</source>
        <translation>Zpracování mapy ...</translation>
    </message>
    <message>
        <source>Moving the statics with the land ...</source>
        <translation>Posouvání statiky s terénem ...</translation>
    </message>
    <message>
        <source>Putting the new files in place</source>
        <translation>Ukládání nových souborů na místo</translation>
    </message>
    <message>
        <source>Reading the pictures ...</source>
        <translation>Čtení obrázků ...</translation>
    </message>
    <message>
        <source>Reading the source map&apos;s altitudes ...</source>
        <translation>Čtení výšek zdrojové mapy ...</translation>
    </message>
    <message>
        <source>Reading the static index and the statics</source>
        <translation>Čtení indexu statiky a statiky</translation>
    </message>
    <message>
        <source>Reading the static index file</source>
        <translation>Čtení souboru indexu statiky</translation>
    </message>
    <message>
        <source>Reading the statics file</source>
        <translation>Čtení souboru statiky</translation>
    </message>
    <message>
        <source>Saving destination map ...</source>
        <translation>Ukládání cílové mapy ...</translation>
    </message>
    <message>
        <source>Saving destination statics ...</source>
        <translation>Ukládání cílové statiky ...</translation>
    </message>
    <message>
        <source>Saving map file</source>
        <translation>Ukládání souboru mapy</translation>
    </message>
    <message>
        <source>Saving staidx file</source>
        <translation>Ukládání souboru staidx</translation>
    </message>
    <message>
        <source>Writing map file ...</source>
        <translation>Zápis souboru mapy ...</translation>
    </message>
    <message>
        <source>Writing statics data ...</source>
        <translation>Zápis dat statiky ...</translation>
    </message>
    <message>
        <source>Writing statics files ...</source>
        <translation>Zápis souborů statiky ...</translation>
    </message>
    <message>
        <source>Writing the compacted statics</source>
        <translation>Zápis zhutněné statiky</translation>
    </message>
    <message>
        <source>Writing the pictures ...</source>
        <translation>Zápis obrázků ...</translation>
    </message>
    <message>
        <source>Skipped Tiles: %1</source>
        <translation>Přeskočené dlaždice: %1</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::FileFilters</name>
    <message>
        <source>Ultima Online MAP (*.mul *.uop)</source>
        <translation>Mapa Ultima Online (*.mul *.uop)</translation>
    </message>
    <message>
        <source>Staidx MUL (*.mul)</source>
        <translation>Staidx MUL (*.mul)</translation>
    </message>
    <message>
        <source>Statics MUL (*.mul)</source>
        <translation>Statika MUL (*.mul)</translation>
    </message>
    <message>
        <source>PNG picture (*.png)</source>
        <translation>Obrázek PNG (*.png)</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::MapFilesDialog</name>
    <message>
        <source>only for a map of an unknown size</source>
        <translation>jen pro mapu neznámé velikosti</translation>
    </message>
    <message>
        <source>Choose the map</source>
        <translation>Vyberte mapu</translation>
    </message>
    <message>
        <source>&amp;Map:</source>
        <translation>&amp;Mapa:</translation>
    </message>
    <message>
        <source>Static &amp;index:</source>
        <translation>&amp;Index statiky:</translation>
    </message>
    <message>
        <source>Choose the static index file</source>
        <translation>Vyberte soubor indexu statiky</translation>
    </message>
    <message>
        <source>&amp;Statics:</source>
        <translation>&amp;Statika:</translation>
    </message>
    <message>
        <source>Choose the statics file</source>
        <translation>Vyberte soubor statiky</translation>
    </message>
    <message>
        <source>Map &amp;height:</source>
        <translation>&amp;Výška mapy:</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::MapPreview</name>
    <message>
        <source>Map preview</source>
        <translation>Náhled mapy</translation>
    </message>
    <message>
        <source>Radar colours...</source>
        <translation>Barvy radaru...</translation>
    </message>
    <message>
        <source>Fit</source>
        <translation>Přizpůsobit</translation>
    </message>
    <message>
        <source>Save...</source>
        <translation>Uložit...</translation>
    </message>
    <message>
        <source>Save the picture of this pane as a PNG file</source>
        <translation>Uložit obrázek tohoto panelu jako soubor PNG</translation>
    </message>
    <message>
        <source>Source: drag a region</source>
        <translation>Zdroj: tažením vyberte oblast</translation>
    </message>
    <message>
        <source>Destination: click to place</source>
        <translation>Cíl: kliknutím umístěte</translation>
    </message>
    <message>
        <source>No map: choose an existing map in the main window.</source>
        <translation>Žádná mapa: v hlavním okně vyberte existující mapu.</translation>
    </message>
    <message>
        <source>X %1   Y %2   Tile 0x%3   Z %4   Statics %5</source>
        <translation>X %1   Y %2   Dlaždice 0x%3   Z %4   Statika %5</translation>
    </message>
    <message>
        <source>Save the picture of the pane as</source>
        <translation>Uložit obrázek panelu jako</translation>
    </message>
    <message>
        <source>Radar colours (radarcol.mul)</source>
        <translation>Barvy radaru (radarcol.mul)</translation>
    </message>
    <message>
        <source>Choose the radar colours file</source>
        <translation>Vyberte soubor barev radaru</translation>
    </message>
    <message>
        <source>X %1   Y %2   Tile 0x%3 (out of range)   Z %4   Statics %5</source>
        <translation>X %1   Y %2   Dlaždice 0x%3 (mimo rozsah)   Z %4   Statika %5</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::Outcome</name>
    <message>
        <source>1 statics block</source>
        <translation>1 blok statiky</translation>
    </message>
    <message numerus="yes">
        <source>%1 statics blocks</source>
        <translation>
            <numerusform>%1 blok statiky</numerusform>
            <numerusform>%1 bloky statiky</numerusform>
            <numerusform>%1 bloků statiky</numerusform>
        </translation>
    </message>
    <message>
        <source>1 cell</source>
        <translation>1 políčko</translation>
    </message>
    <message numerus="yes">
        <source>%1 cells</source>
        <translation>
            <numerusform>%1 políčko</numerusform>
            <numerusform>%1 políčka</numerusform>
            <numerusform>%1 políček</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing was copied: neither &quot;Copy map&quot; nor &quot;Copy statics&quot; is ticked</source>
        <translation>Nic se nezkopírovalo: není zaškrtnuto ani „Kopírovat mapu“, ani „Kopírovat statiku“</translation>
    </message>
    <message>
        <source> (%1 skipped)</source>
        <translation> (přeskočeno %1)</translation>
    </message>
    <message>
        <source>Copied %1 into %2 in %3</source>
        <translation>Zkopírováno %1 do %2 za %3</translation>
    </message>
    <message>
        <source> and </source>
        <translation> a </translation>
    </message>
</context>
<context>
    <name>quorvane::ui::Siblings</name>
    <message>
        <source> and </source>
        <translation> a </translation>
    </message>
    <message>
        <source>%1 in %2</source>
        <translation>%1 ve složce %2</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TCompactForm</name>
    <message>
        <source>&amp;Compact</source>
        <translation>&amp;Zhutnit</translation>
    </message>
    <message>
        <source>Compact statics</source>
        <translation>Zhutnit statiku</translation>
    </message>
    <message>
        <source>the one beside the static index when empty</source>
        <translation>když je prázdné, ta vedle indexu statiky</translation>
    </message>
    <message>
        <source>The statics are already compact (%1 bytes); nothing was written.</source>
        <translation>Statika už je zhutněná (%1 bajtů); nic se nezapsalo.</translation>
    </message>
    <message>
        <source>Statics: %1 bytes before, %2 after; %3 of %4 blocks have statics.</source>
        <translation>Statika: předtím %1 bajtů, potom %2; statiku má %3 z %4 bloků.</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TConvertForm</name>
    <message>
        <source>Quorvane - Convert MUL / UOP</source>
        <translation>Quorvane - Převod MUL / UOP</translation>
    </message>
    <message>
        <source>from the UOP name</source>
        <translation>podle jména UOP</translation>
    </message>
    <message>
        <source>Map to convert :</source>
        <translation>Mapa k převodu :</translation>
    </message>
    <message>
        <source>New map (*.uop for UOP) :</source>
        <translation>Nová mapa (*.uop pro UOP) :</translation>
    </message>
    <message>
        <source>Map number :</source>
        <translation>Číslo mapy :</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Převést</translation>
    </message>
    <message>
        <source>Choose the map to convert</source>
        <translation>Vyberte mapu k převodu</translation>
    </message>
    <message>
        <source>Save the converted map as</source>
        <translation>Uložit převedenou mapu jako</translation>
    </message>
    <message>
        <source>Done.</source>
        <translation>Hotovo.</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TExportTerrainForm</name>
    <message>
        <source>&amp;Export</source>
        <translation>&amp;Exportovat</translation>
    </message>
    <message>
        <source>Export terrain</source>
        <translation>Export terénu</translation>
    </message>
    <message>
        <source>Region:</source>
        <translation>Oblast:</translation>
    </message>
    <message>
        <source>Wrote %1: the cells %2,%3 to %4,%5 in %6.</source>
        <translation>Zapsáno %1: políčka %2,%3 až %4,%5 za %6.</translation>
    </message>
    <message>
        <source> and </source>
        <translation> a </translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TImportTerrainForm</name>
    <message>
        <source>&amp;Import</source>
        <translation>&amp;Importovat</translation>
    </message>
    <message>
        <source>or where it was &amp;exported from</source>
        <translation>nebo tam, odkud byl &amp;exportován</translation>
    </message>
    <message>
        <source>Statics &amp;follow the land&apos;s altitude</source>
        <translation>Statika s&amp;leduje výšku terénu</translation>
    </message>
    <message>
        <source>&amp;Load files into memory</source>
        <translation>Načíst soubory do &amp;paměti</translation>
    </message>
    <message>
        <source>Import terrain</source>
        <translation>Import terénu</translation>
    </message>
    <message>
        <source>Uses the Region an exported picture carries instead of X and Y</source>
        <translation>Místo X a Y použije oblast, kterou nese exportovaný obrázek</translation>
    </message>
    <message>
        <source>empty: the statics are not touched</source>
        <translation>prázdné: statika zůstane beze změny</translation>
    </message>
    <message>
        <source>Top left cell:</source>
        <translation>Levé horní políčko:</translation>
    </message>
    <message>
        <source>Static i&amp;ndex:</source>
        <translation>I&amp;ndex statiky:</translation>
    </message>
    <message>
        <source>&amp;Statics:</source>
        <translation>S&amp;tatika:</translation>
    </message>
    <message>
        <source>Terrain imported at %1,%2 (%3x%4 cells): %5 changed</source>
        <translation>Terén importován na %1,%2 (%3x%4 políček); změněno: %5</translation>
    </message>
    <message>
        <source>, %1 statics moved</source>
        <translation>, přesunuté statiky: %1</translation>
    </message>
    <message>
        <source> in %1.</source>
        <translation> za %1.</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TInfoForm</name>
    <message>
        <source>Program version : </source>
        <translation>Verze programu : </translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TMapExtendForm</name>
    <message>
        <source>Choose the map to enlarge</source>
        <translation>Vyberte mapu ke zvětšení</translation>
    </message>
    <message>
        <source>Save the enlarged map as</source>
        <translation>Uložit zvětšenou mapu jako</translation>
    </message>
    <message>
        <source>Cancelled: no map was written.</source>
        <translation>Zrušeno: žádná mapa nebyla zapsána.</translation>
    </message>
    <message>
        <source>Done. Enlarged %1 (%2) into %3 (%4) in %5</source>
        <translation>Hotovo. %1 (%2) zvětšena do %3 (%4) za %5</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TMergeDiffsForm</name>
    <message>
        <source>&amp;Merge</source>
        <translation>Sl&amp;oučit</translation>
    </message>
    <message>
        <source>Merge diff files</source>
        <translation>Sloučení souborů diff</translation>
    </message>
    <message>
        <source>empty to merge only the map diffs</source>
        <translation>prázdné: sloučí se jen rozdíly mapy</translation>
    </message>
    <message>
        <source>the map&apos;s folder when empty</source>
        <translation>když je prázdné, složka mapy</translation>
    </message>
    <message>
        <source>from the map&apos;s name when empty</source>
        <translation>když je prázdné, podle jména mapy</translation>
    </message>
    <message>
        <source>only for a map of an unknown size</source>
        <translation>jen pro mapu neznámé velikosti</translation>
    </message>
    <message>
        <source>&amp;Map:</source>
        <translation>&amp;Mapa:</translation>
    </message>
    <message>
        <source>Static &amp;index:</source>
        <translation>&amp;Index statiky:</translation>
    </message>
    <message>
        <source>&amp;Statics:</source>
        <translation>&amp;Statika:</translation>
    </message>
    <message>
        <source>&amp;Diff folder:</source>
        <translation>Složka &amp;diff:</translation>
    </message>
    <message>
        <source>Map &amp;number:</source>
        <translation>Číslo ma&amp;py:</translation>
    </message>
    <message>
        <source>Map &amp;height:</source>
        <translation>&amp;Výška mapy:</translation>
    </message>
    <message>
        <source>The map number %1 is negative.</source>
        <translation>Číslo mapy %1 je záporné.</translation>
    </message>
    <message>
        <source> The statics diffs were not merged: give the static index and the statics.</source>
        <translation> Rozdíly statiky se nesloučily: zadejte index statiky a statiku.</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TNovaMapaForm</name>
    <message>
        <source>Create as UOP</source>
        <translation>Vytvořit jako UOP</translation>
    </message>
    <message>
        <source>Choose the folder for the new files</source>
        <translation>Vyberte složku pro nové soubory</translation>
    </message>
    <message>
        <source>Cancelled: the files in %1 were kept.</source>
        <translation>Zrušeno: soubory v %1 zůstaly zachovány.</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 a %2</translation>
    </message>
    <message>
        <source>%1 already holds %2. Replace with empty files?</source>
        <translation>Ve složce %1 už je %2. Nahradit prázdnými soubory?</translation>
    </message>
    <message>
        <source>Done. Nothing was created: neither &quot;Map&quot; nor &quot;Statics&quot; is ticked</source>
        <translation>Hotovo. Nic se nevytvořilo: není zaškrtnuto ani „Mapa“, ani „Statika“</translation>
    </message>
    <message>
        <source>Done. Created %1 in %2</source>
        <translation>Hotovo. Vytvořeno %1 za %2</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TQuorvaneForm</name>
    <message>
        <source>Map MUL (*.mul)</source>
        <translation>Mapa MUL (*.mul)</translation>
    </message>
    <message>
        <source>Map files (*.mul *.uop)</source>
        <translation>Soubory map (*.mul *.uop)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Všechny soubory (*)</translation>
    </message>
    <message>
        <source>The altitude the copy sets or adds: Z1 when Z2 equals it, otherwise a random altitude from Z1 up to Z2 - 1 for each cell</source>
        <translation>Výška, kterou kopie nastaví nebo přičte: Z1, když se mu Z2 rovná, jinak pro každé políčko náhodná výška od Z1 do Z2 - 1</translation>
    </message>
    <message>
        <source>Con&amp;vert MUL / UOP…</source>
        <translation>Př&amp;evést MUL / UOP…</translation>
    </message>
    <message>
        <source>&amp;Merge diff files…</source>
        <translation>S&amp;loučit soubory diff…</translation>
    </message>
    <message>
        <source>E&amp;xport terrain…</source>
        <translation>E&amp;xportovat terén…</translation>
    </message>
    <message>
        <source>&amp;Import terrain…</source>
        <translation>&amp;Importovat terén…</translation>
    </message>
    <message>
        <source>Unable to write to %1</source>
        <translation>Nelze zapisovat do %1</translation>
    </message>
    <message>
        <source>Choose the source map</source>
        <translation>Vyberte zdrojovou mapu</translation>
    </message>
    <message>
        <source>Choose the source staidx file</source>
        <translation>Vyberte zdrojový soubor staidx</translation>
    </message>
    <message>
        <source>Choose the source statics file</source>
        <translation>Vyberte zdrojový soubor statiky</translation>
    </message>
    <message>
        <source>Choose the destination map</source>
        <translation>Vyberte cílovou mapu</translation>
    </message>
    <message>
        <source>Choose the destination staidx file</source>
        <translation>Vyberte cílový soubor staidx</translation>
    </message>
    <message>
        <source>Choose the destination statics file</source>
        <translation>Vyberte cílový soubor statiky</translation>
    </message>
    <message>
        <source>source: %1</source>
        <translation>zdroj: %1</translation>
    </message>
    <message>
        <source>destination: %1</source>
        <translation>cíl: %1</translation>
    </message>
    <message>
        <source>The files of one side are not in one folder: %1.
Copy anyway?</source>
        <translation>Soubory jedné strany nejsou v jedné složce: %1.
Přesto kopírovat?</translation>
    </message>
    <message>
        <source>Nothing was copied: the files of one side are not in one folder (%1)</source>
        <translation>Nic se nezkopírovalo: soubory jedné strany nejsou v jedné složce (%1)</translation>
    </message>
    <message>
        <source>; more than half of %1 is records no block uses any more: Tools → Compact statics gives the room back</source>
        <translation>; víc než polovinu %1 tvoří záznamy, které už žádný blok nepoužívá: místo vrátí Nástroje → Zhutnit statiku</translation>
    </message>
    <message>
        <source>The files of the last command were put back.</source>
        <translation>Soubory posledního příkazu byly vráceny.</translation>
    </message>
    <message>
        <source>&amp;Language</source>
        <translation>&amp;Jazyk</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>Podle &amp;systému</translation>
    </message>
    <message>
        <source>The chosen language is used from the next start of the program.</source>
        <translation>Vybraný jazyk se použije od příštího spuštění programu.</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Zobrazit</translation>
    </message>
    <message>
        <source>&amp;Map preview</source>
        <translation>&amp;Náhled mapy</translation>
    </message>
    <message>
        <source>Map p&amp;review</source>
        <translation>Ná&amp;hled mapy</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TVerifyForm</name>
    <message>
        <source>1 error</source>
        <translation>1 chyba</translation>
    </message>
    <message numerus="yes">
        <source>%1 errors</source>
        <translation>
            <numerusform>%1 chyba</numerusform>
            <numerusform>%1 chyby</numerusform>
            <numerusform>%1 chyb</numerusform>
        </translation>
    </message>
    <message>
        <source>1 warning</source>
        <translation>1 varování</translation>
    </message>
    <message numerus="yes">
        <source>%1 warnings</source>
        <translation>
            <numerusform>%1 varování</numerusform>
            <numerusform>%1 varování</numerusform>
            <numerusform>%1 varování</numerusform>
        </translation>
    </message>
    <message>
        <source>1 note</source>
        <translation>1 poznámka</translation>
    </message>
    <message numerus="yes">
        <source>%1 notes</source>
        <translation>
            <numerusform>%1 poznámka</numerusform>
            <numerusform>%1 poznámky</numerusform>
            <numerusform>%1 poznámek</numerusform>
        </translation>
    </message>
    <message>
        <source>&amp;Verify</source>
        <translation>&amp;Ověřit</translation>
    </message>
    <message>
        <source>Verify files</source>
        <translation>Ověření souborů</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Druh</translation>
    </message>
    <message>
        <source>Block</source>
        <translation>Blok</translation>
    </message>
    <message>
        <source>Finding</source>
        <translation>Nález</translation>
    </message>
    <message>
        <source>tiledata.mul beside the map when empty</source>
        <translation>když je prázdné, tiledata.mul vedle mapy</translation>
    </message>
    <message>
        <source>&amp;Tile data:</source>
        <translation>&amp;Data dlaždic:</translation>
    </message>
    <message>
        <source>Tile data (*.mul)</source>
        <translation>Data dlaždic (*.mul)</translation>
    </message>
    <message>
        <source>Choose the tile data file</source>
        <translation>Vyberte soubor dat dlaždic</translation>
    </message>
    <message>
        <source>%1, %2, %3.</source>
        <translation>%1, %2, %3.</translation>
    </message>
    <message>
        <source>error</source>
        <translation>chyba</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>varování</translation>
    </message>
    <message>
        <source>note</source>
        <translation>poznámka</translation>
    </message>
</context>
<context>
    <name>quorvane::ui::TerrainWindow</name>
    <message>
        <source>only for a map of an unknown size</source>
        <translation>jen pro mapu neznámé velikosti</translation>
    </message>
    <message>
        <source>&amp;Map:</source>
        <translation>&amp;Mapa:</translation>
    </message>
    <message>
        <source>Map &amp;height:</source>
        <translation>&amp;Výška mapy:</translation>
    </message>
    <message>
        <source>8-bit grey, altitude + 128; empty for none</source>
        <translation>8bitová šedá, výška + 128; prázdné: žádný</translation>
    </message>
    <message>
        <source>grey; a transparent pixel keeps its cell</source>
        <translation>šedá; průhledný pixel ponechá své políčko</translation>
    </message>
    <message>
        <source>16-bit grey, the tile&apos;s number; empty for none</source>
        <translation>16bitová šedá, číslo dlaždice; prázdné: žádný</translation>
    </message>
    <message>
        <source>16-bit grey; a transparent pixel keeps its cell</source>
        <translation>16bitová šedá; průhledný pixel ponechá své políčko</translation>
    </message>
    <message>
        <source>&amp;Altitude picture:</source>
        <translation>O&amp;brázek výšek:</translation>
    </message>
    <message>
        <source>Choose the altitude picture to write</source>
        <translation>Vyberte obrázek výšek k zápisu</translation>
    </message>
    <message>
        <source>Choose the altitude picture to read</source>
        <translation>Vyberte obrázek výšek ke čtení</translation>
    </message>
    <message>
        <source>&amp;Tiles picture:</source>
        <translation>Obrázek &amp;dlaždic:</translation>
    </message>
    <message>
        <source>Choose the tiles picture to write</source>
        <translation>Vyberte obrázek dlaždic k zápisu</translation>
    </message>
    <message>
        <source>Choose the tiles picture to read</source>
        <translation>Vyberte obrázek dlaždic ke čtení</translation>
    </message>
</context>
</TS>
