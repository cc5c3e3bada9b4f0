// The metafile export step both programs share.
#include "common/ui/picture_export.h"

#include "framework/picture.h"

int FinishMetafileExport(WindowRecord* owner, PictureRecord* picture) {
  if (picture == nullptr) return 0;
  // Written here rather than on disposal, where the system's reason for a
  // failure would be lost.
  const int error = SavePlaceableMetafile(owner, picture);
  picture->fileName[0] = '\0';
  DisposePicture(owner, picture);
  return error;
}
