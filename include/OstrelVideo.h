#ifndef OSTREL_VIDEO_H
#define OSTREL_VIDEO_H

#include <memory>

#include "ImagePtr.h"
#include "OstrelPlatform.h"
#include "VideoOptions.h"

namespace Ostrel
{
    namespace Video
    {
        /**
         * Records images into a video file: Open it with the option record of the format
         * wanted, Append images, Close it. A recorder may be opened again after Close.
         *
         * A file is always left playable: Close finishes it (index and trailer written), and
         * so does destroying a recorder that was not closed. A recorder closed before its
         * first image leaves no file. The first image decides the video's size (unless the
         * options set one) and whether it is grey or colour; later images must have that
         * size (or are scaled when the options set one) and are converted to its colours.
         * Images in Mono8, Mono16, RGB8, BGR8, RGBa8 or BGRa8 are taken as they are; images
         * in other formats are converted by an ImageProcessor (its defaults) to RGB8, or to
         * Mono8 if they are grey.
         *
         * Every operation may be called from any thread; calls on one recorder wait for
         * each other.
         */
        class OSTREL_API OstrelVideo
        {
          public:
            /** A recorder with no file open. */
            OstrelVideo();

            /**
             * Opens an uncompressed AVI file. The options are checked and the file is created
             * here, so a bad value or a path that cannot be written fails at once and leaves
             * no file.
             *
             * @param pFileName The file to write (replaced if it exists). A name ending in
             *                  .mp4 is refused: AVI files end in .avi.
             * @param pOption   Frame rate and size; read here, later changes are not seen.
             */
            virtual void Open(const char* pFileName, AVIOption& pOption);

            /**
             * Opens a Motion-JPEG AVI file. The options are checked and the file is created
             * here, so a bad value or a path that cannot be written fails at once and leaves
             * no file.
             *
             * @param pFileName The file to write (replaced if it exists). A name ending in
             *                  .mp4 is refused: AVI files end in .avi.
             * @param pOption   Frame rate, JPEG quality and size; read here, later changes are
             *                  not seen.
             */
            virtual void Open(const char* pFileName, MJPGOption& pOption);

            /**
             * Opens an H.264 file, MP4 when pOption.useMP4 is true and AVI otherwise. The
             * options are checked and the file is created here, so a bad value or a path that
             * cannot be written fails at once and leaves no file. With a maximum file size
             * set, further files are named after this one (see SetMaximumFileSize).
             *
             * @param pFileName The file to write (replaced if it exists). A name whose
             *                  extension names the other container (.avi for MP4, .mp4 for
             *                  AVI) is refused.
             * @param pOption   Frame rate, size, crf, bit rate cap and container; read here,
             *                  later changes are not seen.
             */
            virtual void Open(const char* pFileName, H264Option& pOption);

            /**
             * Encodes one image as the next frame. The image may be released or reused as
             * soon as this returns.
             *
             * @param pImage An image of the video's size (or of any size when the options set
             *               one). Formats the image processor cannot convert to RGB8 or Mono8
             *               are refused.
             */
            virtual void Append(ImagePtr pImage);

            /**
             * Finishes the file: encodes what the encoder still holds and writes the index,
             * so the file plays to its last frame. Closing a recorder that is not open does
             * nothing.
             */
            virtual void Close();

            /**
             * Splits the recording into files of at most this size. When the next frame
             * would take a file past it, that file is finished and the recording goes on in
             * a new one named after the first: "name.avi", then "name-0001.avi",
             * "name-0002.avi" and so on. Each file is a complete video of its own and holds
             * at least one frame. H.264 files may end a little past the size by the frames
             * the encoder still held.
             *
             * @param size The size in mebibytes (1048576 bytes); 0, the default, never splits.
             *             Takes effect with the next frame.
             */
            virtual void SetMaximumFileSize(unsigned int size);

            /** Finishes an open file, as Close does, and destroys the recorder. */
            virtual ~OstrelVideo();

#ifndef SWIG
            OstrelVideo(const OstrelVideo&) = delete;
            OstrelVideo& operator=(const OstrelVideo&) = delete;
#endif

          private:
            struct Impl;
            std::unique_ptr<Impl> m_pImpl;
        };
    } // namespace Video
} // namespace Ostrel

#endif
