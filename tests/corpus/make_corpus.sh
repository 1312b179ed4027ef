#!/usr/bin/env bash
# Makes a small corpus of the videos people really have, into the folder given: files written
# by GStreamer's muxers and encoders and by mkvmerge where Debian has them, and by ffmpeg where
# only it can (a phone's rotation, interlacing, an odd size). Every clip lasts about a second
# and has small frames, so the whole corpus takes a few seconds to make.
#
# Usage: make_corpus.sh <folder>
# Prints one line per file made: "<name> <what it is>". A file a tool could not make is left
# out with a note on standard error, so a test can tell what is missing.
set -uo pipefail

out=${1:?usage: make_corpus.sh <folder>}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
gst() { gst-launch-1.0 -q "$@" >/dev/null 2>&1; }
made() { [[ -s $out/$1 ]] && echo "$1 $2" || echo "could not make $1" >&2; }

# A second of picture (25 frames) and sound.
vsrc() { echo "videotestsrc num-buffers=${2:-25} pattern=${1:-smpte} ! video/x-raw,format=I420,width=${3:-160},height=${4:-120},framerate=25/1"; }
asrc() { echo "audiotestsrc num-buffers=${1:-47} wave=${2:-sine} ! audio/x-raw,rate=48000,channels=2"; }

# GStreamer's MP4, plain and fragmented (moof boxes, as cameras and streaming tools write).
gst $(vsrc) ! x264enc ! h264parse ! mp4mux name=m ! filesink location="$out/gst.mp4" \
    $(asrc) ! audioconvert ! avenc_aac ! aacparse ! m.
made gst.mp4 "GStreamer MP4, H.264 + AAC"
gst $(vsrc) ! x264enc key-int-max=5 ! h264parse ! mp4mux fragment-duration=200 name=m \
    ! filesink location="$out/gst_fragmented.mp4" $(asrc) ! audioconvert ! avenc_aac ! aacparse ! m.
made gst_fragmented.mp4 "GStreamer fragmented MP4, H.264 + AAC"

# mkvmerge: one video, two audio tracks (AAC and Opus), a subtitle track, a font attachment,
# chapters.
gst $(vsrc ball) ! x264enc ! h264parse ! mp4mux ! filesink location="$work/v.mp4"
gst $(asrc) ! audioconvert ! avenc_aac ! aacparse ! mp4mux ! filesink location="$work/a1.m4a"
gst $(asrc 47 square) ! audioconvert ! audioresample ! opusenc ! oggmux ! filesink location="$work/a2.ogg"
printf '1\n00:00:00,000 --> 00:00:00,900\n你好\n' >"$work/s.srt"
printf 'CHAPTER01=00:00:00.000\nCHAPTER01NAME=开头\nCHAPTER02=00:00:00.500\nCHAPTER02NAME=中间\n' >"$work/ch.txt"
font=$(fc-list -f '%{file}\n' 2>/dev/null | grep -iE '\.(ttf|otf)$' | head -1)
attach=()
[[ -n $font ]] && attach=(--attachment-mime-type application/x-truetype-font --attach-file "$font")
mkvmerge -q -o "$out/tracks.mkv" --chapters "$work/ch.txt" "$work/v.mp4" --language 0:chi "$work/a1.m4a" \
    --language 0:eng "$work/a2.ogg" --language 0:chi "$work/s.srt" "${attach[@]}" >/dev/null 2>&1
made tracks.mkv "mkvmerge MKV, H.264, AAC + Opus, a subtitle, a font, chapters"

# A portrait phone clip: stored 320x180, shown 180x320 (ffmpeg writes the display matrix
# when it copies into MP4 with a rotate tag).
ff -f lavfi -i testsrc=size=320x180:rate=30:duration=1 -f lavfi -i sine=duration=1:sample_rate=48000 \
    -c:v libx264 -pix_fmt yuv420p -c:a aac "$work/land.mp4" &&
    ff -i "$work/land.mp4" -c copy -metadata:s:v:0 rotate=90 "$out/portrait.mp4"
made portrait.mp4 "phone clip, H.264 + AAC, stored 320x180 with rotation 90 (shown 180x320)"

# Variable frame rate: frames 1/25 s apart, then 1/10 s apart.
ff -f lavfi -i testsrc=size=160x120:rate=25:duration=1.5 -f lavfi -i sine=duration=1.5 \
    -vf "setpts='if(lt(N,20),N/25,20/25+(N-20)/10)/TB'" -fps_mode vfr -c:v libx264 -pix_fmt yuv420p \
    -c:a aac -t 1.5 "$out/vfr.mp4"
made vfr.mp4 "variable frame rate H.264 + AAC"

# HEVC from GStreamer, and 10-bit HEVC.
gst $(vsrc) ! x265enc ! h265parse ! matroskamux name=m ! filesink location="$out/hevc.mkv" \
    $(asrc) ! audioconvert ! avenc_aac ! aacparse ! m.
made hevc.mkv "GStreamer MKV, HEVC + AAC"
ff -f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i sine=duration=1 \
    -c:v libx265 -x265-params log-level=none -pix_fmt yuv420p10le -tag:v hvc1 -c:a aac "$out/hevc10.mp4"
made hevc10.mp4 "10-bit HEVC + AAC in MP4"

# A broadcast: interlaced MPEG-2 with MP2 sound in a transport stream.
ff -f lavfi -i testsrc=size=320x240:rate=25:duration=1 -f lavfi -i sine=duration=1:sample_rate=48000 \
    -c:v mpeg2video -flags +ilme+ildct -top 1 -b:v 1M -c:a mp2 -f mpegts "$out/broadcast.ts"
made broadcast.ts "MPEG-2 TS, interlaced MPEG-2 video + MP2"

# Cameras: MJPEG with PCM sound, in AVI (GStreamer) and MOV.
gst $(vsrc) ! jpegenc ! avimux name=m ! filesink location="$out/camera.avi" \
    $(asrc) ! audioconvert ! audio/x-raw,format=S16LE ! m.
made camera.avi "GStreamer AVI, MJPEG + PCM"
gst $(vsrc) ! jpegenc ! qtmux name=m ! filesink location="$out/camera.mov" \
    $(asrc) ! audioconvert ! audio/x-raw,format=S16LE ! m.
made camera.mov "GStreamer MOV, MJPEG + PCM"

# The web: VP9 with Opus in WebM.
gst $(vsrc) ! vp9enc deadline=1 ! webmmux name=m ! filesink location="$out/web.webm" \
    $(asrc) ! audioconvert ! opusenc ! m.
made web.webm "GStreamer WebM, VP9 + Opus"

# Upper-case extensions.
cp "$out/gst.mp4" "$out/UPPER.MP4" 2>/dev/null
made UPPER.MP4 "H.264 + AAC MP4 with an upper-case extension"

# An odd frame size, as screen recorders and crops make (4:4:4, the only H.264 that takes it).
ff -f lavfi -i testsrc=size=321x241:rate=25:duration=1 -f lavfi -i sine=duration=1 \
    -c:v libx264 -pix_fmt yuv444p -c:a aac "$out/odd.mp4"
made odd.mp4 "H.264 4:4:4 + AAC, 321x241"

# Not videos: sound only under a video extension, an empty file, a cut-off file, a picture.
gst $(asrc) ! audioconvert ! avenc_aac ! aacparse ! mp4mux ! filesink location="$out/sound_only.mp4"
made sound_only.mp4 "AAC only, in MP4"
: >"$out/empty.mp4"
[[ -f $out/empty.mp4 ]] && echo "empty.mp4 0 bytes"
if [[ -s $out/gst.mp4 ]]; then
    head -c $(($(stat -c %s "$out/gst.mp4") / 3)) "$out/gst.mp4" >"$out/truncated.mp4"
fi
made truncated.mp4 "the first third of an MP4"
ff -f lavfi -i testsrc=size=160x120 -frames:v 1 -f image2 -c:v png "$out/picture.mp4"
made picture.mp4 "a PNG picture named .mp4"
exit 0
