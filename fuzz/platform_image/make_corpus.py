#!/usr/bin/python3
"""Writes the seed corpora of the picture readers: a few tiny valid files per format, written by
Pillow and ImageMagick. Run from this folder: ./make_corpus.py"""
import os
import subprocess

from PIL import Image

CONVERT = "/usr/bin/convert"
HERE = os.path.dirname(os.path.abspath(__file__))


def picture(size=(7, 5), alpha=True):
    img = Image.new("RGBA", size)
    for y in range(size[1]):
        for x in range(size[0]):
            img.putpixel((x, y), (x * 36 % 256, y * 50 % 256, (x + y) * 20 % 256, 255 if not alpha or x > 1 else 90))
    return img


def out(kind, name):
    folder = os.path.join(HERE, "corpus", "image_" + kind)
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, name)


def convert(img, kind, name, *options, prefix=""):
    src = out(kind, name + ".tmp.png")
    img.save(src)
    subprocess.run([CONVERT, src, *options, prefix + out(kind, name)], check=True)
    os.remove(src)


def main():
    rgb, rgba = picture(alpha=False).convert("RGB"), picture()
    pal = rgb.quantize(6)
    rgb.save(out("bmp", "rgb24.bmp"))
    pal.save(out("bmp", "pal8.bmp"))
    rgb.convert("1").save(out("bmp", "mono.bmp"))
    convert(rgb, "bmp", "pal4.bmp", "-type", "Palette", "-depth", "4", prefix="BMP3:")
    convert(pal.convert("RGB"), "bmp", "rle8.bmp", "-type", "Palette", "-compress", "RLE", prefix="BMP3:")
    convert(rgb, "bmp", "rgb565.bmp", "-define", "bmp:subtype=RGB565")
    convert(rgba, "bmp", "argb32.bmp")
    pal.save(out("gif", "still.gif"), transparency=2)
    frames = [pal, rgb.rotate(180).quantize(palette=pal), rgb.transpose(Image.FLIP_LEFT_RIGHT).quantize(6)]
    frames[0].save(out("gif", "frames.gif"), save_all=True, append_images=frames[1:], duration=[50, 80, 120],
                   disposal=[1, 2, 3], transparency=0)
    convert(pal.convert("RGB"), "gif", "interlaced.gif", "-interlace", "GIF")
    rgb.save(out("jpeg", "baseline.jpg"), quality=80)
    rgb.resize((17, 9)).save(out("jpeg", "progressive.jpg"), progressive=True)
    rgb.convert("L").save(out("jpeg", "gray.jpg"))
    convert(rgb, "jpeg", "cmyk.jpg", "-colorspace", "CMYK")
    rgba.save(out("png", "rgba.png"))
    pal.save(out("png", "palette_trns.png"), transparency=bytes([0, 100, 255]))
    rgb.convert("L").save(out("png", "gray.png"))
    rgba.convert("LA").save(out("png", "gray_alpha.png"))
    convert(rgba, "png", "interlaced16.png", "-interlace", "PNG", "-depth", "16", "-evaluate", "add", "1%",
            prefix="PNG64:")
    rgba.save(out("ico", "png_entries.ico"), sizes=[(7, 5), (4, 3)])
    convert(rgba.resize((16, 16)), "ico", "bmp_entries.ico", "-define", "icon:auto-resize=24,16")
    rgb.save(out("tiff", "rgb.tif"))
    rgba.save(out("tiff", "rgba_lzw.tif"), compression="tiff_lzw")
    pal.save(out("tiff", "palette.tif"))
    rgb.convert("L").save(out("tiff", "gray.tif"), compression="tiff_lzw")
    rgb.convert("1").save(out("tiff", "mono_g4.tif"), compression="group4")
    rgb.save(out("tiff", "pages.tif"), save_all=True, append_images=[rgb.rotate(90, expand=True)])
    rgb.save(out("tga", "rgb24.tga"))
    rgba.save(out("tga", "rgba_rle.tga"), rle=True)
    pal.save(out("tga", "mapped_top.tga"), orientation=1)
    rgb.convert("L").save(out("tga", "gray.tga"), rle=True)
    convert(rgb, "tga", "rgb16.tga", "-depth", "5")
    pal.save(out("pcx", "pal8.pcx"))
    rgb.save(out("pcx", "rgb24.pcx"))
    rgb.convert("1").save(out("pcx", "mono.pcx"))
    convert(rgb.convert("L").point(lambda v: 255 if v > 100 else 0), "wbmp", "mono.wbmp", prefix="WBMP:")
    convert(rgb.resize((13, 3)).convert("L").point(lambda v: 255 if v > 60 else 0), "wbmp", "wide.wbmp",
            prefix="WBMP:")


if __name__ == "__main__":
    main()
