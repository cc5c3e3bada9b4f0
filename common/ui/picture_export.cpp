// The metafile export step both programs share.
#include "common/ui/picture_export.h"

#include "framework/picture.h"

int FinishMetafileExport(WindowRecord* owner, PictureRecord* picture) {
  if (picture == nullptr) return 0;
  // Disposing of a picture that carries a file name writes it there.
  return DisposePicture(owner, picture) != 0 ? 0 : -1;
}
