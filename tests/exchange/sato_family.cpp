/*
 * Builds a small family file and its photo folder for export tests. writeSatoFamily gives
 * writeFamilyRows one FamilyRow per person, a list of column and value pairs; link makes the two
 * spouse cells of a slot and joined appends them to a person's own cells. After the rows are
 * written, writePicture puts two small images in the photo folder, and the file's path is returned
 * for the caller to open.
 */
#include "sato_family.h"

#include <QDir>
#include <QImage>

namespace {

// The first line carries an "@". The second is 80 kana, from 10 kana repeated 8 times, plus a tail
// holding 𠮷, which lies outside the Basic Multilingual Plane and so takes two UTF-16 units in
// QString; cutting the remark by length can land between them.
QString longRemark() {
    const QString kana = QStringLiteral("あいうえおかきくけこ");
    return QStringLiteral("東京生まれ。連絡先 misaki@example.jp\n") + kana.repeated(8) +
           QStringLiteral("さAB𠮷田家の墓は寺にある。");
}

// Pairs the code and name columns of spouse slot `slot`; link(1, "A01", "一郎") gives the two cells
// that point a spouse's row back at 一郎.
FamilyRow link(int slot, const QString& code, const QString& name) {
    return {{spouseCodeColumn(slot), code}, {spouseNameColumn(slot), name}};
}

// row is taken by value, so a braced list can be passed and returned extended; for A01 its twelve
// own cells come first, then the four cells of slots 1 and 2.
FamilyRow joined(FamilyRow row, const FamilyRow& more) {
    row.insert(row.end(), more.begin(), more.end());
    return row;
}

// The format is passed explicitly, so the bytes follow it and not the file's extension; this is
// how hanako.jpg comes to hold a BMP.
void writePicture(const QString& path, const char* format) {
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(path, format);
}

} // namespace

// Codes link the people: A01 names 花子 and 幸子 in spouse slots 1 and 2, and each names A01 back in
// slot 1. A0101 and A0102 carry OtherParentSlot 1 and 2, and A0103 carries none. The BA01_/CA01_
// rows with only a surname are the generations before each spouse, and KBA01_010102 and
// BA01_010102 name each other as spouses.
QString writeSatoFamily(const QString& folder) {
    const QString path = folder + QStringLiteral("/佐藤家.mdb");
    writeFamilyRows(
        path,
        {
            joined({{Column::Code, QStringLiteral("A01")},
                    {Column::Surname, QStringLiteral("佐藤")},
                    {Column::GivenName, QStringLiteral("一郎")},
                    {Column::FormerName, QStringLiteral("-")},
                    {Column::Birth, QStringLiteral("昭和5年3月12日")},
                    {Column::Death, QStringLiteral("平成元年1月8日")},
                    {Column::Address, QStringLiteral("東京都千代田区一番町1")},
                    {Column::Phone, QStringLiteral("03-1234-5678")},
                    {Column::Sex, QStringLiteral("男")},
                    {Column::SurnameReading, QStringLiteral("さとう")},
                    {Column::GivenNameReading, QStringLiteral("いちろう")},
                    {Column::PersonUid, QStringLiteral("6f1c2b9e-5d3a-4c1e-9a7b-2e8f0d4c6a10")}},
                   joined(link(1, QStringLiteral("BA01_010101"), QStringLiteral("花子")),
                          link(2, QStringLiteral("CA01_010101"), QStringLiteral("幸子")))),
            {{Column::Code, QStringLiteral("A0101")},
             {Column::Surname, QStringLiteral("佐藤")},
             {Column::GivenName, QStringLiteral("健太")},
             {Column::Birth, QStringLiteral("1935/1/2")},
             {Column::Address, QStringLiteral("大阪府大阪市北区梅田2")},
             {Column::PhotoFile, QStringLiteral("kenta.jpg")},
             {Column::Sex, QStringLiteral("男")},
             {Column::OtherParentSlot, QStringLiteral("1")}},
            {{Column::Code, QStringLiteral("A0102")},
             {Column::Surname, QStringLiteral("佐藤")},
             {Column::GivenName, QStringLiteral("美咲")},
             {Column::Birth, QStringLiteral("S26.3.12")},
             {Column::PhotoFile, QStringLiteral("MISAKI.JPG")},
             {Column::Remarks, longRemark()},
             {Column::Sex, QStringLiteral("女")},
             {Column::Adopted, QStringLiteral("1")},
             {Column::OtherParentSlot, QStringLiteral("2")}},
            {{Column::Code, QStringLiteral("A0103")},
             {Column::Surname, QStringLiteral("佐藤")},
             {Column::GivenName, QStringLiteral("翔")},
             {Column::Birth, QStringLiteral("3/12")},
             {Column::Death, QStringLiteral("令和2年")},
             {Column::Sex, QStringLiteral("男")}},
            {{Column::Code, QStringLiteral("BA01_01")},
             {Column::Surname, QStringLiteral("先々代")}},
            {{Column::Code, QStringLiteral("BA01_0101")},
             {Column::Surname, QStringLiteral("先代")}},
            joined({{Column::Code, QStringLiteral("BA01_010101")},
                    {Column::Surname, QStringLiteral("佐藤")},
                    {Column::GivenName, QStringLiteral("花子")},
                    {Column::FormerName, QStringLiteral("田中")},
                    {Column::Birth, QStringLiteral("1908/3")},
                    {Column::Death, QStringLiteral("1970年頃")},
                    {Column::PhotoFile, QStringLiteral("hanako.jpg")},
                    {Column::Sex, QStringLiteral("女")},
                    {Column::MarriageDate, QStringLiteral("昭和7年4月")},
                    {Column::DivorceDate, QStringLiteral("昭和20年")}},
                   link(1, QStringLiteral("A01"), QStringLiteral("一郎"))),
            joined({{Column::Code, QStringLiteral("BA01_010102")},
                    {Column::Surname, QStringLiteral("田中")},
                    {Column::GivenName, QStringLiteral("次郎")},
                    {Column::Birth, QStringLiteral("不明")},
                    {Column::Sex, QStringLiteral("男")}},
                   link(1, QStringLiteral("KBA01_010102"), QStringLiteral("良子"))),
            {{Column::Code, QStringLiteral("CA01_01")},
             {Column::Surname, QStringLiteral("先々代")}},
            {{Column::Code, QStringLiteral("CA01_0101")},
             {Column::Surname, QStringLiteral("先代")}},
            joined({{Column::Code, QStringLiteral("CA01_010101")},
                    {Column::Surname, QStringLiteral("佐藤")},
                    {Column::GivenName, QStringLiteral("幸子")},
                    {Column::FormerName, QStringLiteral("鈴木")},
                    {Column::Birth, QStringLiteral("大正14年～昭和2年")},
                    {Column::Sex, QStringLiteral("女")},
                    {Column::MarriageDate, QStringLiteral("1950/5/1")}},
                   link(1, QStringLiteral("A01"), QStringLiteral("一郎"))),
            joined({{Column::Code, QStringLiteral("KBA01_010102")},
                    {Column::Surname, QStringLiteral("田中")},
                    {Column::GivenName, QStringLiteral("良子")}},
                   link(1, QStringLiteral("BA01_010102"), QStringLiteral("次郎"))),
        });
    // kenta.jpg is never written, so one photo is missing, and A0102 asks for MISAKI.JPG while
    // misaki.jpg is written, differing only in case.
    const QString photos = folder + QStringLiteral("/佐藤家写真");
    // mkpath creates any missing parent folders too and succeeds when the folder already exists.
    QDir().mkpath(photos);
    writePicture(photos + QStringLiteral("/misaki.jpg"), "JPEG");
    writePicture(photos + QStringLiteral("/hanako.jpg"), "BMP");
    return path;
}
