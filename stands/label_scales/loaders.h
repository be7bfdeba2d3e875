// The scale makers' loader programs, which pick up the files the component writes. Each reads
// its file as the maker's program does (code page 1251 bytes, CR LF after every line, the maker's
// field count and field forms) and raises Error naming the file, the line and the fault for the
// first thing that program would refuse; a loader that keeps a log writes the outcome there
// instead, as the maker's program would.
#pragma once

#include "stands/label_scales/label_scale.h"

namespace tillon::scales_stand {

// The maker's own loader: the goods file, each field followed by the separator (model 3 adds the
// sell-by date, the goods kind and, when given, the production date), and the message file.
void LoadKorvelFiles(LabelScale& scale, const QString& goods_path, const QString& messages_path,
                     const QString& separator, bool model3);

// The Aclas loader serving scales by address: it takes a goods file of 18 fields a line, loads the
// scale and appends the outcome to the day's log "d-m-yyyy.log" in its log folder, then removes
// the file it took. Status 0 loaded, 1 no link to the scale, 6 a line it could not read.
class AclasLoader {
 public:
  AclasLoader(std::shared_ptr<LabelScale> scale, QString goods_path, QString separator, QString log_folder)
      : scale_(std::move(scale)),
        goods_path_(std::move(goods_path)),
        separator_(std::move(separator)),
        log_folder_(std::move(log_folder)) {}
  // One pass over the goods file, if there is one.
  void Run();

 private:
  std::shared_ptr<LabelScale> scale_;
  QString goods_path_, separator_, log_folder_;
};

// The Digi loader: for each of its scales the goods file named by the last part of the scale's
// address ("plu005.txt" beside the pattern "plu.txt"), eight fields split by ";" a line; the
// outcome goes to "sclogo.csv" as "dd.mm.yy,hh:mm:ss,address,status,file". Status 0 loaded, 2 no
// answer from the scale, 6 a file it could not read.
class DigiLoader {
 public:
  DigiLoader(QString goods_pattern, QString log_path)
      : pattern_(std::move(goods_pattern)), log_(std::move(log_path)) {}
  void AddScale(std::shared_ptr<LabelScale> scale) { scales_.push_back(std::move(scale)); }
  void Run();

 private:
  QString pattern_, log_;
  std::vector<std::shared_ptr<LabelScale>> scales_;
};

// The Bizerba loader: nine fields a line split by the separator, the last the scale's number.
void LoadBizerbaFile(LabelScale& scale, const QString& path, const QString& separator, int scale_number);

// The Mettler Toledo loader of the autonomous mode: 15 fields a line split by the separator.
void LoadToledoFile(LabelScale& scale, const QString& path, const QString& separator);

// The PC200 loader: the blocks of the command file that wait ("#" after "##@@&&") are carried
// out (goods "<D", resources "<R", clearing "$$$CLR") and the file is marked done ("@").
void RunPc200Loader(LabelScale& scale, const QString& path);

}  // namespace tillon::scales_stand
