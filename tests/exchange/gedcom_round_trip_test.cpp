#include "exchange/gedcom_export.h"
#include "exchange/gedcom_import.h"
#include "exchange/gedcom_import_support.h"
#include "family_generator.h"
#include "family_rows.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "support/death_words.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace import_test;

namespace {

// The columns a family keeps through an export and an import. "ID" is renumbered, and the
// names beside the links are written again from the linked person's given name.
std::vector<Column> comparedColumns() {
    std::vector<Column> columns;
    for (int c = 0; c < kColumnCount; ++c) {
        const auto column = static_cast<Column>(c);
        const bool linkName = c >= static_cast<int>(Column::SpouseName1) &&
                              c < static_cast<int>(Column::SpouseName1) + 9;
        if (column != Column::Id && !linkName) {
            columns.push_back(column);
        }
    }
    return columns;
}

// What a column should hold after the round trip: the same, except that "-" (a name not
// given) comes back as no name where the lineage does not require one, a link to a code no
// row holds is not a marriage anyone can export, and a photo that is not in the photo folder
// cannot travel.
QString expected(const std::map<QString, StoredRow>& family, const StoredRow& row, Column column,
                 const QString& photoFolder) {
    const QString stored = value(row, column);
    if (column == Column::PhotoFile && !QFile::exists(photoFolder + u'/' + stored)) {
        return {};
    }
    const bool name =
        column == Column::Surname || column == Column::GivenName || column == Column::FormerName;
    if (name && stored == QStringLiteral("-") &&
        (column == Column::FormerName || !lineage::isMainLineage(value(row, Column::Code)))) {
        return {};
    }
    // A child whose other parent was not given goes into the family with the first spouse:
    // it comes back as that spouse's child where the parent has several.
    if (column == Column::OtherParentSlot && stored.isEmpty()) {
        const auto parent = lineage::parentCode(value(row, Column::Code));
        const auto parentRow = parent ? family.find(*parent) : family.end();
        if (parentRow != family.end() && !value(parentRow->second, spouseCodeColumn(2)).isEmpty()) {
            return QStringLiteral("1");
        }
    }
    const int c = static_cast<int>(column);
    const bool link =
        c >= static_cast<int>(Column::SpouseCode1) && c < static_cast<int>(Column::SpouseCode1) + 9;
    if (link && !stored.isEmpty() && !family.count(stored)) {
        return {};
    }
    return stored;
}

// Every difference between two families, one line each, by code and column name.
QStringList differences(const QString& before, const QString& after) {
    const QString photoFolder = QFileInfo(before).absolutePath() + u'/' +
                                QFileInfo(before).completeBaseName() + QStringLiteral("写真");
    const auto original = familyRows(before);
    const auto returned = familyRows(after);
    QStringList found;
    for (const auto& [code, row] : original) {
        const auto back = returned.find(code);
        if (back == returned.end()) {
            found.append(QStringLiteral("%1: missing").arg(code));
            continue;
        }
        // A person without an identifier (a family not yet opened for editing) gets one.
        if (value(row, Column::PersonUid).isEmpty() &&
            value(back->second, Column::PersonUid).size() != 36) {
            found.append(QStringLiteral("%1: no identifier").arg(code));
        }
        for (const Column column : comparedColumns()) {
            if (column == Column::PersonUid && value(row, column).isEmpty()) {
                continue;
            }
            if (expected(original, row, column, photoFolder) != value(back->second, column)) {
                found.append(QStringLiteral("%1 %2: [%3] became [%4]")
                                 .arg(code, columnName(column),
                                      expected(original, row, column, photoFolder),
                                      value(back->second, column)));
            }
        }
    }
    for (const auto& [code, row] : returned) {
        if (!original.count(code)) {
            found.append(QStringLiteral("%1: added").arg(code));
        }
    }
    return found;
}

class GedcomRoundTrip : public ::testing::Test {
protected:
    // Exports the family and imports the file into a new family; returns its path.
    QString exportAndImport(const QString& familyPath) {
        const QString gedcomPath = dir_.filePath(QStringLiteral("out/family.ged"));
        QDir().mkpath(dir_.filePath(QStringLiteral("out")));
        gedcom_export::exportFamilyFile(familyPath, gedcomPath, {});
        const QString target = dir_.filePath(QStringLiteral("back"));
        QDir().mkpath(target);
        const GedcomImport import = GedcomImport::read(gedcomPath);
        const GedcomImport::Report report =
            import.write(target, QStringLiteral("戻り"), import.suggestedTop().value_or(-1));
        EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("そのまま使いました")))
            << report.text.toStdString();
        return target + QStringLiteral("/戻り.mdb");
    }

    // A small picture for every photo name the family's rows give.
    void writePhotos(const QString& familyPath) {
        const QString folder =
            dir_.filePath(QStringLiteral("DataBase/") + QFileInfo(familyPath).completeBaseName() +
                          QStringLiteral("写真"));
        QDir().mkpath(folder);
        for (const auto& [code, row] : familyRows(familyPath)) {
            const QString name = value(row, Column::PhotoFile);
            if (!name.isEmpty() && !QFile::exists(folder + u'/' + name)) {
                QImage picture(8, 8, QImage::Format_RGB32);
                picture.fill(qRgb(code.size() * 7 % 256, 80, 120));
                picture.save(folder + u'/' + name, "JPEG");
            }
        }
    }

    QString dataPath(const QString& name) {
        QDir().mkpath(dir_.filePath(QStringLiteral("DataBase")));
        return dir_.filePath(QStringLiteral("DataBase/") + name);
    }

    QTemporaryDir dir_;
};

TEST_F(GedcomRoundTrip, GeneratedFamiliesComeBackRowByRow) {
    // The smaller family with every photo on disk, the larger one without its photos.
    for (const auto& [rows, seed, photos] :
         {std::tuple{300, 1, true}, std::tuple{2000, 7, false}}) {
        SCOPED_TRACE(rows);
        const QString path = dataPath(QStringLiteral("生成%1.mdb").arg(seed));
        writeRealisticFamily(path, rows, static_cast<quint64>(seed));
        if (photos) {
            writePhotos(path);
        }
        const QString back = exportAndImport(path);
        const QStringList found = differences(path, back);
        EXPECT_TRUE(found.isEmpty()) << found.mid(0, 30).join(u'\n').toStdString();
        QDir(dir_.filePath(QStringLiteral("back"))).removeRecursively();
        QDir(dir_.filePath(QStringLiteral("out"))).removeRecursively();
    }
}

TEST_F(GedcomRoundTrip, AFamilyWithEverythingAnExportMustKeepComesBack) {
    using Row = std::vector<std::pair<Column, QString>>;
    const QString longRemark =
        QStringLiteral("連絡先 a@b.jp\n二行目、") + QStringLiteral("あいうえお𠮷").repeated(40);
    std::vector<Row> rows = {
        {{Column::Code, QStringLiteral("A01")},
         {Column::Surname, QStringLiteral("佐藤")},
         {Column::GivenName, QStringLiteral("一郎")},
         {Column::Birth, QStringLiteral("S5.3.12")},
         {Column::Death, QStringLiteral("平成元年1月8日")},
         {Column::Address, QStringLiteral("東京都千代田区一番町1")},
         {Column::Phone, QStringLiteral("03-1234-5678")},
         {Column::PhotoFile, QStringLiteral("ichiro.jpg")},
         {Column::Remarks, longRemark},
         {Column::Sex, QStringLiteral("男")},
         {Column::SurnameReading, QStringLiteral("さとう")},
         {Column::GivenNameReading, QStringLiteral("いちろう")},
         {Column::PersonUid, QStringLiteral("6f1c2b9e-5d3a-4c1e-9a7b-2e8f0d4c6a10")},
         {Column::BuddhistName, QStringLiteral("慈光院釈浄願居士")},
         {Column::Grave, QStringLiteral("多磨霊園 12区1種3側")},
         {Column::FamilyTemple, QStringLiteral("浄土真宗本願寺派 西光寺")},
         {Column::Sect, QStringLiteral("浄土真宗本願寺派")}},
        {{Column::Code, QStringLiteral("A0101")},
         {Column::Surname, QStringLiteral("-")},
         {Column::GivenName, QStringLiteral("-")},
         {Column::Birth, QStringLiteral("1970/3")},
         {Column::PhotoFile, QStringLiteral("ichiro.jpg")},
         {Column::Adopted, QStringLiteral("1")},
         {Column::AdoptionDate, QStringLiteral("昭和50年4月1日")},
         {Column::DissolutionDate, QStringLiteral("H2.3.1")},
         {Column::OtherParentSlot, QStringLiteral("1")}},
        // A gap in the child numbers, as a deletion of old left it.
        {{Column::Code, QStringLiteral("A0103")},
         {Column::Surname, QStringLiteral("佐藤")},
         {Column::GivenName, QStringLiteral("翔")},
         {Column::Birth, QStringLiteral("不明 (戸籍なし)")},
         {Column::Death, QStringLiteral("1970年頃")},
         {Column::DissolutionDate, QStringLiteral("離縁（日付不明）")},
         {Column::Sex, QStringLiteral("女")},
         {Column::OtherParentSlot, QStringLiteral("3")}},
        // The spouse's family with her parents named and a brother married in turn.
        {{Column::Code, QStringLiteral("BA01_01")}, {Column::Surname, QStringLiteral("先々代")}},
        {{Column::Code, QStringLiteral("BA01_0101")},
         {Column::Surname, QStringLiteral("田中")},
         {Column::GivenName, QStringLiteral("権兵衛")},
         {spouseCodeColumn(1), QStringLiteral("KBA01_0101")}},
        {{Column::Code, QStringLiteral("KBA01_0101")},
         {Column::Surname, QStringLiteral("田中")},
         {Column::GivenName, QStringLiteral("トメ")},
         {spouseCodeColumn(1), QStringLiteral("BA01_0101")}},
        {{Column::Code, QStringLiteral("BA01_010101")},
         {Column::Surname, QStringLiteral("佐藤")},
         {Column::GivenName, QStringLiteral("花子")},
         {Column::FormerName, QStringLiteral("田中")},
         {Column::Birth, QStringLiteral("大正14年～昭和2年")},
         {Column::MarriageDate, QStringLiteral("昭和7年4月")},
         {Column::DivorceDate, QStringLiteral("昭和20年")},
         {spouseCodeColumn(1), QStringLiteral("A01")}},
        {{Column::Code, QStringLiteral("BA01_010102")},
         {Column::Surname, QStringLiteral("田中")},
         {Column::GivenName, QStringLiteral("次郎")},
         {spouseCodeColumn(2), QStringLiteral("LBA01_010102")}},
        {{Column::Code, QStringLiteral("LBA01_010102")},
         {Column::Surname, QStringLiteral("山本")},
         {Column::GivenName, QStringLiteral("良子")},
         {spouseCodeColumn(1), QStringLiteral("BA01_010102")}},
    };
    // Nine spouses of the top person, the last without the heads of her family, as a file
    // damaged by hand has it.
    for (int slot = 2; slot <= 9; ++slot) {
        const QString spouse = *lineage::spouseCode(QStringLiteral("A01"), slot, false);
        rows[0].push_back({spouseCodeColumn(slot), spouse});
        rows.push_back({{Column::Code, spouse},
                        {Column::Surname, QStringLiteral("妻%1").arg(slot)},
                        {spouseCodeColumn(1), QStringLiteral("A01")}});
        if (slot < 9) {
            const QString family = lineage::familyPrefix(spouse);
            rows.push_back({{Column::Code, family + QStringLiteral("_01")},
                            {Column::Surname, QStringLiteral("先々代")}});
            rows.push_back({{Column::Code, family + QStringLiteral("_0101")},
                            {Column::Surname, QStringLiteral("先代")}});
        }
    }
    rows[0].push_back({spouseCodeColumn(1), QStringLiteral("BA01_010101")});

    const QString path = dataPath(QStringLiteral("佐藤家.mdb"));
    FamilyFile::writeTemplate(path);
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(QStringLiteral("DELETE FROM \"登録\""));
        for (const Row& row : rows) {
            QStringList names;
            QStringList marks;
            QVariantList values;
            for (const auto& [column, text] : row) {
                names.append(u'"' + columnName(column) + u'"');
                marks.append(QStringLiteral("?"));
                values.append(text);
            }
            file.execute(QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                             .arg(names.join(u','), marks.join(u',')),
                         values);
        }
    }
    writePhotos(path);
    const QString back = exportAndImport(path);
    // The heads the last spouse's family lacked are added, as registration makes them.
    EXPECT_EQ(differences(path, back),
              QStringList({QStringLiteral("JA01_01: added"), QStringLiteral("JA01_0101: added")}));
    EXPECT_EQ(value(familyRows(back).at(QStringLiteral("JA01_0101")), Column::Surname),
              QStringLiteral("先代"));
    EXPECT_EQ(value(familyRows(back).at(QStringLiteral("A0101")), Column::PhotoFile),
              QStringLiteral("ichiro.jpg"));
}

// A family whose spouses' forebears say something: an unnamed head with a remark and a
// death that links nobody, a head with a given name beside the placeholder's word; and a
// dead man marked 非公開, whose address a protected export must not show, and a wife marked
// 公開.
std::vector<FamilyRow> placeholderFamily() {
    return {
        {{Column::Code, QStringLiteral("A01")},
         {Column::Surname, QStringLiteral("佐藤")},
         {Column::GivenName, QStringLiteral("一郎")},
         {Column::Birth, QStringLiteral("昭和5年3月12日")},
         {Column::Death, QStringLiteral("平成元年1月8日")},
         {Column::Address, QStringLiteral("東京都千代田区一番町1")},
         {Column::Phone, QStringLiteral("03-1234-5678")},
         {Column::Disclosure, QStringLiteral("非公開")},
         {spouseCodeColumn(1), QStringLiteral("BA01_010101")},
         {spouseCodeColumn(2), QStringLiteral("CA01_010101")}},
        // An unnamed head that links nobody but says something.
        {{Column::Code, QStringLiteral("BA01_01")},
         {Column::Surname, QStringLiteral("先々代")},
         {Column::Death, QStringLiteral("明治30年")},
         {Column::Remarks, QStringLiteral("過去帳に記載あり")}},
        {{Column::Code, QStringLiteral("BA01_0101")}, {Column::Surname, QStringLiteral("先代")}},
        {{Column::Code, QStringLiteral("BA01_010101")},
         {Column::Surname, QStringLiteral("佐藤")},
         {Column::GivenName, QStringLiteral("花子")},
         {Column::FormerName, QStringLiteral("田中")},
         {Column::Birth, QStringLiteral("1908/3")},
         {Column::MarriageDate, QStringLiteral("昭和7年4月")},
         {Column::DivorceDate, QStringLiteral("S20")},
         {Column::Disclosure, QStringLiteral("公開")},
         {spouseCodeColumn(1), QStringLiteral("A01")}},
        {{Column::Code, QStringLiteral("CA01_01")}, {Column::Surname, QStringLiteral("先々代")}},
        // A head with a given name beside the placeholder's word.
        {{Column::Code, QStringLiteral("CA01_0101")},
         {Column::Surname, QStringLiteral("先代")},
         {Column::GivenName, QStringLiteral("和子")}},
        {{Column::Code, QStringLiteral("CA01_010101")},
         {Column::Surname, QStringLiteral("佐藤")},
         {Column::GivenName, QStringLiteral("幸子")},
         {Column::Birth, QStringLiteral("大正14年～昭和2年")},
         {Column::Address, QStringLiteral("大阪府大阪市北区梅田2")},
         {Column::Remarks, QStringLiteral("茶道の師範")},
         {spouseCodeColumn(1), QStringLiteral("A01")}},
    };
}

// The rows that stand for a spouse's forebears keep what they say, a placeholder's given name
// keeps its word, and a person marked 非公開 stays so: exported again with protection, his
// address is not in the file.
TEST_F(GedcomRoundTrip, PlaceholdersAndThePrivacyChoiceComeBack) {
    const QString path = dataPath(QStringLiteral("佐藤家.mdb"));
    writeFamilyRows(path, placeholderFamily());
    const QString back = exportAndImport(path);
    EXPECT_EQ(differences(path, back), QStringList());

    const QString again = dir_.filePath(QStringLiteral("again.ged"));
    gedcom_export::Options options;
    options.privacy.protectLiving = true;
    gedcom_export::exportFamilyFile(back, again, options);
    QFile file(again);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("東京都千代田区一番町1"));
    EXPECT_TRUE(bytes.contains("1 NAME /佐藤/ 一郎")) << "protected, not left out";
}

// Gramps 5.1 writes our export back in its own shapes: the typed dates as note records of
// the events, the address as the residence's place, RESN without its word, REFN without its
// TYPE, unnamed persons as "//". The file is what it wrote of placeholderFamily()'s export.
TEST_F(GedcomRoundTrip, WhatGrampsWritesBackOfOurExportComesBack) {
    const QString path = dataPath(QStringLiteral("佐藤家.mdb"));
    writeFamilyRows(path, placeholderFamily());
    const QString target = dir_.filePath(QStringLiteral("back"));
    QDir().mkpath(target);
    const GedcomImport import = GedcomImport::read(
        QStringLiteral(KEIFUNA_EXCHANGE_GOLDEN "/gramps_placeholder_family.ged"));
    const GedcomImport::Report report =
        import.write(target, QStringLiteral("戻り"), import.suggestedTop().value_or(-1));
    EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("そのまま使いました")))
        << report.text.toStdString();
    EXPECT_EQ(differences(path, target + QStringLiteral("/戻り.mdb")), QStringList());
}

// Gramps 5.1 takes our 戒名, 墓所, 菩提寺 and 宗派 without a complaint and writes them back as
// it read them (BURI PLAC, RELI, FACT of our types); the file is what it wrote of them, and our
// import puts each back in its column, with nothing left over for the remarks.
TEST_F(GedcomRoundTrip, WhatGrampsWritesBackOfTheMemorialFactsComesBack) {
    const QString target = dir_.filePath(QStringLiteral("back"));
    QDir().mkpath(target);
    const GedcomImport import =
        GedcomImport::read(QStringLiteral(KEIFUNA_EXCHANGE_GOLDEN "/gramps_memorial_facts.ged"));
    import.write(target, QStringLiteral("戻り"), import.suggestedTop().value_or(-1));
    const auto rows = familyRows(target + QStringLiteral("/戻り.mdb"));
    ASSERT_EQ(rows.size(), 1U);
    const auto& row = rows.begin()->second;
    EXPECT_EQ(value(row, Column::BuddhistName), QStringLiteral("慈光院釈浄願居士"));
    EXPECT_EQ(value(row, Column::Grave), QStringLiteral("多磨霊園 12区1種3側"));
    EXPECT_EQ(value(row, Column::FamilyTemple), QStringLiteral("浄土真宗本願寺派 西光寺"));
    EXPECT_EQ(value(row, Column::Sect), QStringLiteral("浄土真宗本願寺派"));
    EXPECT_EQ(value(row, Column::Death), QStringLiteral("2000/3/12"));
    EXPECT_EQ(value(row, Column::Remarks), QString());
}

} // namespace

// A death column that says the person lives is no death for other programs (no DEAT event),
// and it comes back to the column as written.
TEST_F(GedcomRoundTrip, ADeathColumnThatSaysNoDeathIsNoDeathEventAndComesBack) {
    const QString path = dataPath(QStringLiteral("佐藤家.mdb"));
    using Row = std::vector<std::pair<Column, QString>>;
    std::vector<Row> rows = {{{Column::Code, QStringLiteral("A01")},
                              {Column::Surname, QStringLiteral("佐藤")},
                              {Column::GivenName, QStringLiteral("太郎")},
                              {Column::Death, QStringLiteral("昭和50年")}}};
    int child = 1;
    for (const char* text : kLivingDeathTexts) {
        if (QString::fromUtf8(text) == QStringLiteral("-")) {
            continue; // nothing given, which needs no keeping
        }
        rows.push_back({{Column::Code, QStringLiteral("A01%1").arg(child, 2, 10, QLatin1Char('0'))},
                        {Column::Surname, QStringLiteral("佐藤")},
                        {Column::GivenName, QStringLiteral("子%1").arg(child)},
                        {Column::Death, QString::fromUtf8(text)}});
        ++child;
    }
    writeFamilyRows(path, rows);
    const QString back = exportAndImport(path);
    EXPECT_EQ(differences(path, back), QStringList());
    QFile file(dir_.filePath(QStringLiteral("out/family.ged")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("1 DEAT"), 1) << "only 太郎 died";
}
